// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/MeasurementLog.h"

#include "control/SampleCsv.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Files that cannot be synced (a pipe, a device) pass.
bool Synced(int fd)
{
    return ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

// Takes the file back to its length before a row the disk took only in part, or did not sync.
// A pipe or a device cannot be cut; nothing is to be done about it there.
void CutBack(int fd, off_t length)
{
    if (::ftruncate(fd, length) == 0)
        Synced(fd);
}

} // namespace

TMeasurementLog::TMeasurementLog(WriteFunction write, std::chrono::milliseconds stallLimit)
    : write_(write ? std::move(write) : WriteFunction([](int fd, const void *data, size_t length) {
          return ::write(fd, data, length);
      })),
      stallLimit_(stallLimit)
{
}

TMeasurementLog::~TMeasurementLog()
{
    Close();
}

bool TMeasurementLog::Open(const std::string &path, Events events, std::string *reason)
{
    Close();
    auto shared = std::make_shared<Shared>();
    shared->write = write_;
    shared->events = std::move(events);
    shared->path = path;
    shared->stallLimit = stallLimit_;
    shared->queue.assign(1, CsvLogHeader());
    // Opening is the disk's first piece of work: a share that hangs in it is a stalled disk.
    shared->busy = true;
    shared->busySince = Clock::now();
    // Rows of the log before, still on their way to this very file, go first.
    std::shared_ptr<Shared> previous;
    if (leftBehind_ && leftBehind_->path == path)
        previous = leftBehind_;
    shared_ = shared;
    started_ = false;
    writer_ = std::thread(WriterMain, shared, previous);
    watch_ = std::thread(WatchMain, shared);

    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->progress.wait_for(lock, kOpenWait, [&] { return shared->openKnown; });
    shared->openAwaited = false;
    if (shared->openKnown && !shared->openFailure.empty()) {
        if (reason)
            *reason = shared->openFailure;
        lock.unlock();
        // Both threads end by themselves after a failed open.
        writer_.join();
        watch_.join();
        return false;
    }
    path_ = path;
    return true;
}

void TMeasurementLog::Append(const TSample &sample, const TCounts &counts)
{
    if (!Running())
        return;
    if (!started_) {
        start_ = sample.monotonic;
        started_ = true;
    }
    Queue(CsvLogRow(sample, counts, start_));
}

void TMeasurementLog::AppendEvent(const std::string &text,
                                  std::chrono::system_clock::time_point wall,
                                  std::chrono::steady_clock::time_point monotonic)
{
    if (!Running())
        return;
    if (!started_) {
        start_ = monotonic;
        started_ = true;
    }
    Queue(CsvEventRow(wall, monotonic, start_, text));
}

void TMeasurementLog::Queue(std::string row)
{
    Shared &shared = *shared_;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.ended)
            return;
        // A disk that falls this far behind loses the rows in memory should the panel crash;
        // ending the log says so now rather than then.
        const size_t unwritten = shared.queue.size() + (shared.busy && shared.openKnown ? 1 : 0);
        if (unwritten >= kQueueLimit) {
            End(shared, kBehindReason);
            return;
        }
        shared.queue.push_back(std::move(row));
    }
    shared.wake.notify_one();
}

void TMeasurementLog::Close()
{
    if (!writer_.joinable())
        return;
    Shared &shared = *shared_;
    bool finished;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.closing = true;
        // Taken under the mutex that the threads report under: nothing is reported after this.
        shared.events = Events();
        shared.wake.notify_all();
        shared.progress.notify_all();
        shared.progress.wait_for(lock, kCloseWait, [&] { return shared.finished; });
        finished = shared.finished;
    }
    shared.running = false;
    watch_.join();
    if (finished) {
        writer_.join();
    } else {
        writer_.detach(); // it holds its own share of the state
        leftBehind_ = shared_;
    }
}

void TMeasurementLog::End(Shared &shared, const std::string &reason)
{
    if (shared.ended)
        return;
    shared.ended = true;
    shared.running = false;
    shared.queue.clear();
    if (shared.events.failed)
        shared.events.failed(reason);
    shared.wake.notify_all();
    shared.progress.notify_all();
}

void TMeasurementLog::WriterMain(std::shared_ptr<Shared> owned, std::shared_ptr<Shared> previous)
{
    Shared &shared = *owned;
    if (previous) {
        std::unique_lock<std::mutex> lock(previous->mutex);
        previous->progress.wait(lock, [&] { return previous->finished; });
    }
    const int fd =
        ::open(shared.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    const int openErrno = errno;
    bool write = false;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.openKnown = true;
        shared.busy = false;
        shared.progress.notify_all();
        if (fd < 0) {
            shared.openFailure = std::strerror(openErrno);
            shared.running = false;
            shared.ended = true;
            shared.queue.clear();
            if (!shared.openAwaited && shared.events.notOpened)
                shared.events.notOpened(shared.openFailure);
            shared.finished = true;
            return;
        }
        write = !shared.ended;
    }
    if (write)
        WriteRows(shared, fd);
    ::close(fd);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.finished = true;
    shared.progress.notify_all();
}

void TMeasurementLog::WriteRows(Shared &shared, int fd)
{
    bool header = true;
    off_t length = 0; // of the file: whole rows only
    for (;;) {
        std::string bytes;
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.wake.wait(
                lock, [&] { return shared.closing || shared.ended || !shared.queue.empty(); });
            if (shared.ended || shared.queue.empty())
                break;
            bytes = std::move(shared.queue.front());
            shared.queue.pop_front();
            shared.busy = true;
            shared.busySince = Clock::now();
            shared.progress.notify_all();
        }
        std::string failure;
        const bool written = WriteRow(shared, fd, bytes, length, &failure);
        bool keep = false;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.busy = false;
            shared.progress.notify_all();
            if (!written) {
                End(shared, failure);
            } else if (!shared.ended) {
                keep = true;
                length += static_cast<off_t>(bytes.size());
                if (!header) {
                    const size_t rows = ++shared.rows;
                    if (shared.events.rowWritten)
                        shared.events.rowWritten(rows);
                }
                header = false;
            }
        }
        if (!keep) {
            // The log ended while the disk held this row: it is no part of the log.
            if (written)
                CutBack(fd, length);
            break;
        }
    }
}

void TMeasurementLog::WatchMain(std::shared_ptr<Shared> owned)
{
    Shared &shared = *owned;
    std::unique_lock<std::mutex> lock(shared.mutex);
    const auto over = [&] { return shared.closing || shared.ended || shared.finished; };
    for (;;) {
        shared.progress.wait(lock, [&] { return over() || shared.busy; });
        if (over())
            return;
        const Clock::time_point since = shared.busySince;
        const bool moved = shared.progress.wait_until(lock, since + shared.stallLimit, [&] {
            return over() || !shared.busy || shared.busySince != since;
        });
        if (!moved) {
            End(shared, kStalledReason);
            return;
        }
    }
}

bool TMeasurementLog::WriteRow(Shared &shared, int fd, const std::string &bytes, off_t start,
                               std::string *reason)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = shared.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *reason = std::strerror(n < 0 ? errno : ENOSPC);
            if (done > 0)
                CutBack(fd, start);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Each row is on the disk before the next is taken, so that a crash or a power cut loses
    // only the rows not yet written, never one written before.
    if (!Synced(fd)) {
        *reason = std::strerror(errno);
        CutBack(fd, start);
        return false;
    }
    return true;
}
