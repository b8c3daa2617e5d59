// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the widget and end-to-end tests look at when the program writes files or waits on its
// event loop: a file's bytes, the file error boxes on screen, a condition served by the loop.

#include "tests/support/EventWait.h"
#include "ui/SaveFileChooser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QMessageBox;

std::string ReadFile(const QString &path);
// The visible boxes that say a file could not be opened or written.
QList<QMessageBox *> FileErrorBoxes();
void CloseFileErrorBoxes();
// A stand-in for the save dialog: answers at once with what chosen holds when it is asked (an
// empty one cancels), and notes each file name it was offered. Both must outlive it.
SaveFileChooser AnswerWith(const QString &chosen, QStringList &suggestions);
// Serves the event loop until the condition holds, running deferred deletes as it goes; false on
// deadline.
inline bool WaitUntil(const std::function<bool()> &condition, int deadlineMs = 15000)
{
    return eventwait::WaitUntil(condition, deadlineMs, 5, eventwait::Serving::WithDeferredDeletes);
}

// A file on a disk that hangs: a FIFO nobody reads yet, whose opening for writing waits, as on a
// dead network share, until Release. It is released anyway at a generous deadline, so that code
// that waits for it on the UI thread comes back and the test can fail instead of hanging.
class HungFile
{
public:
    explicit HungFile(const QString &path);
    ~HungFile();
    HungFile(const HungFile &) = delete;
    HungFile &operator=(const HungFile &) = delete;

    const QString &Path() const { return path_; }
    // A reader comes, and reads what the writer writes until it closes the file.
    void Release();
    // The deadline, not Release, let the writer through: whoever waited for it waited so long.
    bool ReleasedByDeadline() const;
    // Serves the event loop until the writer has closed the file; false on deadline.
    bool WaitUntilClosed();
    std::string Bytes() const;

private:
    void Read();

    QString path_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    bool byDeadline_ = false;
    bool closed_ = false;
    bool stop_ = false;
    std::string bytes_;
    std::thread reader_;
};
