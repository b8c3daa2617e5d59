// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SaveFileChooser.h"

#include "control/Init.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

#include <thread>

void AskSaveFile(QWidget *parent, const QString &caption, const QString &suggested,
                 const QString &filter, FileChosen chosen)
{
    auto *dialog = new QFileDialog(parent, caption, suggested, filter);
    dialog->setObjectName(QStringLiteral("SaveFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString &path) {
                         if (!path.isEmpty())
                             RunHandler([&] { chosen(path); });
                     });
    // open(), not exec(): a dialog opened inside a wait must not hold that wait until it closes.
    dialog->open();
}

QString DocumentsFileNow(const QString &stem, const QString &suffix)
{
    // A user without a documents folder gets the home folder, not wherever the panel was
    // started from.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    return QDir(folder).filePath(stem + QLatin1Char('-') + stamp + QLatin1Char('.') + suffix);
}

void WriteFileInBackground(const QString &path, QByteArray bytes, QObject *context,
                           std::function<void(const QString &reason)> failed)
{
    // Made here, on the UI thread, and only ever looked at and let go of there.
    QPointer<QObject> target(context);
    auto done = [target, failed = std::move(failed)](const QString &reason) {
        if (target && !reason.isEmpty())
            RunHandler([&] { failed(reason); });
    };
    // Detached: a stick or a share that hangs keeps this thread, never the panel.
    std::thread([path, bytes = std::move(bytes), done = std::move(done)]() mutable {
        QFile file(path);
        bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(bytes) == bytes.size() && file.flush();
        // A share may report a failed write only when the file is closed.
        file.close();
        written = written && file.error() == QFileDevice::NoError;
        const QString reason = written ? QString() : file.errorString();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [done = std::move(done), reason] { done(reason); }, Qt::QueuedConnection);
        }
    }).detach();
}

void ShowFileError(QWidget *parent, const QString &caption, const QString &what,
                   const QString &path, const QString &reason)
{
    auto *box = new QMessageBox(QMessageBox::Warning, caption,
                                what + QLatin1Char(' ') + path + QStringLiteral(": ") + reason,
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("FileErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
