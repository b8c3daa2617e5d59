// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking the user for a file to write, writing it off the UI thread, and saying why one could
// not be written. Tests replace the question. Neither the question nor the box runs an event
// loop of its own, and the write does not wait for the disk, so that none of them holds the
// poll, a wait in progress or the windows.

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// Asks for a file and returns at once; chosen gets the path once the user has chosen one, and
// is not called when the user cancels.
using FileChosen = std::function<void(const QString &path)>;
using SaveFileChooser =
    std::function<void(QWidget *parent, const QString &caption, const QString &suggested,
                       const QString &filter, FileChosen chosen)>;
// A save dialog, window-modal to parent, opened without a nested event loop.
void AskSaveFile(QWidget *parent, const QString &caption, const QString &suggested,
                 const QString &filter, FileChosen chosen);

// A file in the user's documents folder named stem-YYYY-MM-DD_HHMMSS.suffix, at this moment.
QString DocumentsFileNow(const QString &stem, const QString &suffix);

// Writes bytes to path (created or emptied) on a thread of its own. When the write fails, failed
// gets the reason on the UI thread, unless context is gone by then.
void WriteFileInBackground(const QString &path, QByteArray bytes, QObject *context,
                           std::function<void(const QString &reason)> failed);

// A modeless error box "<what> <path>: <reason>", deleted when closed (object name
// "FileErrorBox").
void ShowFileError(QWidget *parent, const QString &caption, const QString &what,
                   const QString &path, const QString &reason);
