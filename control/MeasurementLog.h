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
#include <mutex>
#include <string>
#include <thread>

class TMeasurementLog
{
public:
    // Writes bytes to a file descriptor as write(2) does.
    using WriteFunction = std::function<ssize_t(int fd, const void *data, size_t length)>;
    // Called on the log's thread: a row went to the file (rows so far), or the log failed.
    struct Events
    {
        std::function<void(size_t rows)> rowWritten;
        std::function<void(const std::string &reason)> failed;
    };

    explicit TMeasurementLog(WriteFunction write = {});
    ~TMeasurementLog();
    TMeasurementLog(const TMeasurementLog &) = delete;
    TMeasurementLog &operator=(const TMeasurementLog &) = delete;

    // Creates or empties the file and queues the header; false with the reason when the file
    // cannot be opened. A log already running is closed first.
    bool Open(const std::string &path, Events events, std::string *reason);
    // Queues the sample's row. Nothing when no log runs.
    void Append(const TSample &sample);
    // Writes what is queued, then closes the file. Nothing when no log runs.
    void Close();

    bool Running() const { return running_; }
    const std::string &Path() const { return path_; }
    size_t RowsWritten() const { return rows_; }

private:
    void WriterMain(int fd);
    bool WriteAll(int fd, const std::string &bytes, std::string *reason);

    WriteFunction write_;
    Events events_;
    std::string path_;
    std::atomic<bool> running_{false};
    std::atomic<size_t> rows_{0};
    std::chrono::steady_clock::time_point start_;
    bool started_ = false; // start_ is set by the first row

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool closing_ = false;
    std::thread writer_;
};
