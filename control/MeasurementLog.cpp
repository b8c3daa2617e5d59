// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/MeasurementLog.h"

#include "control/SampleCsv.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TMeasurementLog::TMeasurementLog(WriteFunction write)
    : write_(write ? std::move(write) : WriteFunction([](int fd, const void *data, size_t length) {
          return ::write(fd, data, length);
      }))
{
}

TMeasurementLog::~TMeasurementLog()
{
    Close();
}

bool TMeasurementLog::Open(const std::string &path, Events events, std::string *reason)
{
    Close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return false;
    }
    events_ = std::move(events);
    path_ = path;
    rows_ = 0;
    started_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = false;
        queue_.assign(1, CsvHeader());
    }
    running_ = true;
    writer_ = std::thread([this, fd] { WriterMain(fd); });
    return true;
}

void TMeasurementLog::Append(const TSample &sample)
{
    if (!running_)
        return;
    if (!started_) {
        start_ = sample.monotonic;
        started_ = true;
    }
    std::string row = CsvRow(sample, start_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(row));
    }
    wake_.notify_one();
}

void TMeasurementLog::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable())
        writer_.join();
    running_ = false;
}

void TMeasurementLog::WriterMain(int fd)
{
    bool header = true;
    for (;;) {
        std::string bytes;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                break;
            bytes = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string reason;
        if (!WriteAll(fd, bytes, &reason)) {
            running_ = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                queue_.clear();
            }
            ::close(fd);
            if (events_.failed)
                events_.failed(reason);
            return;
        }
        if (!header) {
            const size_t rows = ++rows_;
            if (events_.rowWritten)
                events_.rowWritten(rows);
        }
        header = false;
    }
    ::close(fd);
}

bool TMeasurementLog::WriteAll(int fd, const std::string &bytes, std::string *reason)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write_(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *reason = std::strerror(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Each row is on the disk before the next is taken, so that a crash or a power cut loses
    // at most the row being written. Files that cannot be synced (a pipe, a device) pass.
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        *reason = std::strerror(errno);
        return false;
    }
    return true;
}
