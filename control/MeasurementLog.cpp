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
    path_ = path;
    started_ = false;
    shared_ = std::make_shared<Shared>();
    shared_->write = write_;
    shared_->events = std::move(events);
    shared_->queue.assign(1, CsvHeader());
    writer_ = std::thread(WriterMain, shared_, fd);
    return true;
}

void TMeasurementLog::Append(const TSample &sample)
{
    if (!Running())
        return;
    if (!started_) {
        start_ = sample.monotonic;
        started_ = true;
    }
    std::string row = CsvRow(sample, start_);
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->queue.push_back(std::move(row));
    }
    shared_->wake.notify_one();
}

void TMeasurementLog::Close()
{
    if (!writer_.joinable())
        return;
    Shared &shared = *shared_;
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.closing = true;
    // Taken under the mutex that the thread reports under: nothing is reported after this.
    shared.events = Events();
    shared.wake.notify_one();
    for (;;) {
        const uint64_t seen = shared.written;
        const bool moved = shared.progress.wait_for(
            lock, kStalledDiskWait, [&] { return shared.finished || shared.written != seen; });
        if (shared.finished || !moved)
            break;
    }
    const bool finished = shared.finished;
    lock.unlock();
    shared.running = false;
    if (finished)
        writer_.join();
    else
        writer_.detach(); // it holds its own share of the state
}

void TMeasurementLog::WriterMain(std::shared_ptr<Shared> owned, int fd)
{
    Shared &shared = *owned;
    bool header = true;
    std::string failure;
    for (;;) {
        std::string bytes;
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.wake.wait(lock, [&] { return shared.closing || !shared.queue.empty(); });
            if (shared.queue.empty())
                break;
            bytes = std::move(shared.queue.front());
            shared.queue.pop_front();
        }
        if (!WriteAll(shared, fd, bytes, &failure)) {
            shared.running = false;
            break;
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        ++shared.written;
        shared.progress.notify_all();
        if (!header) {
            const size_t rows = ++shared.rows;
            if (shared.events.rowWritten)
                shared.events.rowWritten(rows);
        }
        header = false;
    }
    ::close(fd);
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!failure.empty()) {
        shared.queue.clear();
        if (shared.events.failed)
            shared.events.failed(failure);
    }
    shared.finished = true;
    shared.progress.notify_all();
}

bool TMeasurementLog::WriteAll(Shared &shared, int fd, const std::string &bytes,
                               std::string *reason)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = shared.write(fd, bytes.data() + done, bytes.size() - done);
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
