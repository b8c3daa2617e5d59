// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The measurement log: a CSV file that gets one row per sample, and one per event (a stop rule
// tripping) in between (SampleCsv.h). The file is opened, and rows
// are written and synced, on a thread of the log's own, so a slow or failing disk holds neither
// the UI nor the poll; the first failure ends the log and is reported once. A row the disk took
// only in part is cut off again, so the file holds whole rows only.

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
    // Called on a thread of the log's own (or in Append): a row went to the file (rows so far),
    // the log ended on a write that failed or a disk that stopped taking rows, or the file
    // turned out not to open after Open had returned. None is called once Close has returned.
    struct Events
    {
        std::function<void(size_t rows)> rowWritten;
        std::function<void(const std::string &reason)> failed;
        std::function<void(const std::string &reason)> notOpened;
    };

    // How long Open waits to learn whether the file opened; a slower open (a hung network
    // share) is reported through notOpened.
    static constexpr std::chrono::milliseconds kOpenWait{200};
    // How long Close waits in all for the rows queued to be written; the rest is written by
    // the log's thread alone, so that stopping the log never holds the panel.
    static constexpr std::chrono::milliseconds kCloseWait{300};
    // A disk that takes no row for this long ends the log.
    static constexpr std::chrono::milliseconds kStallLimit{60000};
    // Rows not yet on the disk at most (the header and the row being written count); one more
    // ends the log. With a row per poll cycle this is more than a minute and a half of polling.
    static constexpr size_t kQueueLimit = 32;

    static constexpr const char *kStalledReason = "the disk stopped taking rows";
    static constexpr const char *kBehindReason = "the disk is too slow for the rows";

    explicit TMeasurementLog(WriteFunction write = {},
                             std::chrono::milliseconds stallLimit = kStallLimit);
    ~TMeasurementLog();
    TMeasurementLog(const TMeasurementLog &) = delete;
    TMeasurementLog &operator=(const TMeasurementLog &) = delete;

    // Creates or empties the file and queues the header; false with the reason when the file
    // is known within kOpenWait not to open. A log already running is closed first.
    bool Open(const std::string &path, Events events, std::string *reason);
    // Queues the sample's row, with what the counters held (none: empty cells). Nothing when no
    // log runs.
    void Append(const TSample &sample, const TCounts &counts = {});
    // Queues an event's row, at the time given. Nothing when no log runs.
    void AppendEvent(const std::string &text, std::chrono::system_clock::time_point wall,
                     std::chrono::steady_clock::time_point monotonic);
    // Writes what is queued, then closes the file. Nothing when no log runs. It waits at most
    // kCloseWait; what is left is written by the log's thread alone.
    void Close();

    bool Running() const { return shared_ && shared_->running; }
    const std::string &Path() const { return path_; }
    size_t RowsWritten() const { return shared_ ? shared_->rows.load() : 0; }

private:
    using Clock = std::chrono::steady_clock;

    // What the log's threads work on; it outlives the log when the writer is left to finish.
    struct Shared
    {
        WriteFunction write;
        Events events;
        std::string path;
        std::chrono::milliseconds stallLimit{};
        std::mutex mutex;
        std::condition_variable wake;     // a row queued, or closing
        std::condition_variable progress; // the disk began or ended something, or closing
        std::deque<std::string> queue;
        bool openKnown = false;  // the open has returned
        std::string openFailure; // why it failed
        bool openAwaited = true; // Open still waits for it, and reports a failure itself
        bool busy = false;       // the disk is opening the file or taking a row
        Clock::time_point busySince;
        bool closing = false;
        bool ended = false;    // by a failure: nothing more is written
        bool finished = false; // the writer is done and the file closed
        std::atomic<bool> running{true};
        std::atomic<size_t> rows{0};
    };

    static void WriterMain(std::shared_ptr<Shared> owned, std::shared_ptr<Shared> previous);
    // Writes the rows as they are queued until the log closes or ends.
    static void WriteRows(Shared &shared, int fd);
    static void WatchMain(std::shared_ptr<Shared> owned);
    // Under the mutex: ends the log with the reason, reported once.
    static void End(Shared &shared, const std::string &reason);
    static bool WriteRow(Shared &shared, int fd, const std::string &bytes, off_t start,
                         std::string *reason);
    void Queue(std::string row);

    WriteFunction write_;
    std::chrono::milliseconds stallLimit_;
    std::string path_;
    Clock::time_point start_;
    bool started_ = false; // start_ is set by the first row
    std::shared_ptr<Shared> shared_;
    // A writer left to finish on its own; a log opened again on its file waits for it.
    std::shared_ptr<Shared> leftBehind_;
    std::thread writer_;
    std::thread watch_;
};
