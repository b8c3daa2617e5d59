// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the widget and end-to-end tests look at when the program writes files or waits on its
// event loop: a file's bytes, the file error boxes on screen, a condition served by the loop.

#include "ui/SaveFileChooser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QMessageBox;

std::string ReadFile(const QString &path);
// The visible boxes that say a file could not be opened or written.
QList<QMessageBox *> FileErrorBoxes();
void CloseFileErrorBoxes();
// A stand-in for the save dialog: answers with what chosen holds when it is asked, and notes
// each file name it was offered. Both must outlive it.
SaveFileChooser AnswerWith(const QString &chosen, QStringList &suggestions);
// Serves the event loop until the condition holds; false on deadline.
bool WaitUntil(const std::function<bool()> &condition, int deadlineMs = 15000);
