// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking the user for a file to read, and reading it off the UI thread, as SaveFileChooser.h
// does for writing: tests replace the question, and neither holds the poll or a wait.

#include "ui/SaveFileChooser.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The same question as the save chooser's, for a file that exists.
using OpenFileChooser = SaveFileChooser;
// An open dialog, window-modal to parent, opened without a nested event loop.
void AskOpenFile(QWidget *parent, const QString &caption, const QString &suggested,
                 const QString &filter, FileChosen chosen);

// Reads path on a thread of its own; done gets its bytes, or the reason it could not be read,
// on the UI thread, unless context is gone by then. At most maxBytes + 1 bytes are read: more
// than maxBytes tells the file is larger.
void ReadFileInBackground(const QString &path, qint64 maxBytes, QObject *context,
                          std::function<void(const QByteArray &bytes, const QString &reason)> done);
