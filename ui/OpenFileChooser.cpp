// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OpenFileChooser.h"

#include "control/Init.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>

#include <thread>

// Asks for an existing file without blocking, and reads a file on a separate thread. The two are
// independent: a caller gets a path through chosen, may pass it to ReadFileInBackground, and gets
// the bytes back through the application's event queue.
void AskOpenFile(QWidget *parent, const QString &caption, const QString &suggested,
                 const QString &filter, FileChosen chosen)
{
    auto *dialog = new QFileDialog(parent, caption, suggested, filter);
    dialog->setObjectName(QStringLiteral("OpenFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog deletes itself once closed, so no pointer to it is kept. Cancelling emits no
    // fileSelected, and chosen is then not called.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString &path) {
                         if (!path.isEmpty())
                             RunHandler([&] { chosen(path); });
                     });
    dialog->open();
}

void ReadFileInBackground(const QString &path, qint64 maxBytes, QObject *context,
                          std::function<void(const QByteArray &bytes, const QString &reason)> done)
{
    // The pointer turns null when context is destroyed. It is tested in deliver, on the
    // application's thread, and not on the reading thread.
    QPointer<QObject> target(context);
    auto deliver = [target, done = std::move(done)](const QByteArray &bytes,
                                                    const QString &reason) {
        if (target)
            RunHandler([&] { done(bytes, reason); });
    };
    // Detached: a share that hangs keeps this thread, never the panel.
    std::thread([path, maxBytes, deliver = std::move(deliver)]() mutable {
        QFile file(path);
        QByteArray bytes;
        QString reason;
        if (file.open(QIODevice::ReadOnly)) {
            // With a maxBytes of 1000, up to 1001 bytes are asked for, so a result of 1001 shows
            // that the file is too large.
            bytes = file.read(maxBytes + 1);
            // Bytes read before the error are still delivered, so done must look at reason first.
            if (file.error() != QFileDevice::NoError)
                reason = file.errorString();
        } else {
            reason = file.errorString();
        }
        // If the application object is already gone, the result is dropped.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [deliver = std::move(deliver), bytes, reason] { deliver(bytes, reason); },
                Qt::QueuedConnection);
        }
    }).detach();
}
