// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The measurement log: a CSV file that gets one row per sample. Rows are written and synced on
// a thread of the log's own, so a slow or failing disk holds neither the UI nor the poll; the
// first failure ends the log and is reported once.

#include "control/Sample.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TMeasurementLog
{
public:
    // Writes bytes to a file descriptor as write(2) does.
    using WriteFunction = std::function<ssize_t(int fd, const void *data, size_t length)>;
    // Called on the log's thread: a row went to the file (rows so far), or the log failed.
    // Neither is called once Close has returned.
    struct Events
    {
        std::function<void(size_t rows)> rowWritten;
        std::function<void(const std::string &reason)> failed;
    };

    // How long Close waits for a disk that has stopped taking rows before leaving the writer
    // to finish on its own.
    static constexpr std::chrono::milliseconds kStalledDiskWait{500};

    explicit TMeasurementLog(WriteFunction write = {});
    ~TMeasurementLog();
    TMeasurementLog(const TMeasurementLog &) = delete;
    TMeasurementLog &operator=(const TMeasurementLog &) = delete;

    // Creates or empties the file and queues the header; false with the reason when the file
    // cannot be opened. A log already running is closed first.
    bool Open(const std::string &path, Events events, std::string *reason);
    // Queues the sample's row. Nothing when no log runs.
    void Append(const TSample &sample);
    // Writes what is queued, then closes the file. Nothing when no log runs. It waits as long
    // as the rows keep going out; a disk that takes none for kStalledDiskWait (a hung network
    // share, a pulled stick) gets the rest written by the log's thread alone, so that stopping
    // the log never holds the panel.
    void Close();

    bool Running() const { return shared_ && shared_->running; }
    const std::string &Path() const { return path_; }
    size_t RowsWritten() const { return shared_ ? shared_->rows.load() : 0; }

private:
    // What the log's thread works on; it outlives the log when the thread is left to finish.
    struct Shared
    {
        WriteFunction write;
        Events events;
        std::mutex mutex;
        std::condition_variable wake;     // a row queued, or closing
        std::condition_variable progress; // a row written, or the thread done
        std::deque<std::string> queue;
        bool closing = false;
        bool finished = false;
        uint64_t written = 0; // writes completed, header included
        std::atomic<bool> running{true};
        std::atomic<size_t> rows{0};
    };

    static void WriterMain(std::shared_ptr<Shared> owned, int fd);
    static bool WriteAll(Shared &shared, int fd, const std::string &bytes, std::string *reason);

    WriteFunction write_;
    std::string path_;
    std::chrono::steady_clock::time_point start_;
    bool started_ = false; // start_ is set by the first row
    std::shared_ptr<Shared> shared_;
    std::thread writer_;
};
