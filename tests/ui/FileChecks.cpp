// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/FileChecks.h"

#include <QApplication>
#include <QMessageBox>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// Reads in binary mode, so line ends come back as they are on disk. A file that cannot be opened
// gives an empty string, just as an empty file does.
std::string ReadFile(const QString &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Goes by object name to leave other message boxes out, and by visibility because a closed box may
// still exist until it is deleted.
QList<QMessageBox *> FileErrorBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w);
            box && box->objectName() == "FileErrorBox" && box->isVisible())
            boxes << box;
    return boxes;
}

// Loops over a list made beforehand, so closing a box does not disturb the iteration.
void CloseFileErrorBoxes()
{
    for (QMessageBox *box : FileErrorBoxes())
        box->close();
}

SaveFileChooser AnswerWith(const QString &chosen, QStringList &suggestions)
{
    return [&chosen, &suggestions](QWidget *, const QString &, const QString &suggested,
                                   const QString &, const FileChosen &done) {
        suggestions << suggested;
        // Cancelling means that done is not called at all, though the suggestion has been noted by
        // then.
        if (!chosen.isEmpty())
            done(chosen);
    };
}

HungFile::HungFile(const QString &path) : path_(path)
{
    // A writer still at it when the reader has gone gets EPIPE, rather than ending the tests.
    std::signal(SIGPIPE, SIG_IGN);
    // Fails if the path already exists. The thread is started only afterwards, so a throw here
    // leaves none to join.
    if (::mkfifo(path.toLocal8Bit().constData(), 0644) != 0)
        throw std::runtime_error("cannot make the FIFO " + path.toStdString());
    reader_ = std::thread([this] { Read(); });
}

HungFile::~HungFile()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the reader cannot miss it between testing its condition and
        // going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    reader_.join();
}

void HungFile::Release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
    }
    wake_.notify_all();
}

bool HungFile::ReleasedByDeadline() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return byDeadline_;
}

bool HungFile::WaitUntilClosed()
{
    return WaitUntil([this] {
        // Locked for each look only, so the reader can get in and set closed_ between them.
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    });
}

std::string HungFile::Bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

void HungFile::Read()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // wait_for returns the condition's value, so false means that 20 seconds passed with
        // neither Release nor the destructor.
        const bool woken =
            wake_.wait_for(lock, std::chrono::seconds(20), [this] { return released_ || stop_; });
        if (stop_)
            return;
        byDeadline_ = !woken;
    }
    // Not blocking: read() says EAGAIN while a writer has the FIFO open and 0 while none has,
    // before it comes as after it has gone.
    const int fd = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    bool writerCame = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                break;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            writerCame = true;
            std::lock_guard<std::mutex> lock(mutex_);
            bytes_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // EAGAIN proves that a writer has the FIFO open even if it has written nothing yet, so a
        // later 0 means it has closed.
        if (n < 0 && errno == EAGAIN)
            writerCame = true;
        if (n == 0 && writerCame) {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd);
}
