// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking the user for a file to write, and saying why one could not be written. Tests replace
// the question; the box is modeless so that it holds neither the poll nor the windows.

#include <QString>

#include <functional>

class QWidget;

// Returns the chosen path, empty when the user cancelled.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &caption,
                                              const QString &suggested, const QString &filter)>;
QString AskSaveFile(QWidget *parent, const QString &caption, const QString &suggested,
                    const QString &filter);

// A file in the user's documents folder named stem-YYYY-MM-DD_HHMMSS.suffix, at this moment.
QString DocumentsFileNow(const QString &stem, const QString &suffix);

// A modeless error box "<what> <path>: <reason>", deleted when closed (object name
// "FileErrorBox").
void ShowFileError(QWidget *parent, const QString &caption, const QString &what,
                   const QString &path, const QString &reason);
