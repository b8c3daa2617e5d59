// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SaveFileChooser.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

QString AskSaveFile(QWidget *parent, const QString &caption, const QString &suggested,
                    const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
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
