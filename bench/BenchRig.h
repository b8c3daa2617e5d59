// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel side of a run against a simulator in another process: the real serial component
// under the name "COM1" (a link in a private config directory that the simulator creates),
// wired to the control code with a TimedPanel, counting what goes over the line.

#include "bench/TimedPanel.h"
#include "serial/TComm.h"
#include "tests/support/EventWait.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class BenchRig
{
public:
    using Clock = std::chrono::steady_clock;

    BenchRig();
    ~BenchRig();

    // Where the simulator must put its link (its --link argument).
    std::string LinkPath() const;
    // Opens "COM1" and installs it as the control code's port.
    bool Open(QString *reason);
    // Idle state, poll worker stopped, port closed.
    void Close();

    // Serves the UI queue until the condition holds, testing it every pollMs; false on
    // deadline. The tests wake the UI thread, so CPU windows use a coarse pollMs or Serve.
    static bool WaitUntil(const std::function<bool()> &condition, int deadlineMs, int pollMs = 5)
    {
        return eventwait::WaitUntil(condition, deadlineMs, pollMs);
    }
    // Serves the UI queue for ms on one timer, adding no wake-ups of its own.
    static void Serve(int ms) { eventwait::Serve(ms, ms); }
    // Runs a body as a window's event handler would.
    static void Handle(const std::function<void()> &body);

    uint64_t LinesSent() const { return linesSent_; }
    uint64_t BytesSent() const { return bytesSent_; }
    uint64_t ChunksRouted() const { return chunksRouted_; }
    uint64_t RepliesRouted() const { return repliesRouted_; }
    // Poll cycles completed: ninth replies taken by the router in monitor mode.
    uint64_t CyclesDone() const { return cyclesDone_; }

    // When the UI thread took each cycle's ninth reply (only while recordRestarts is set).
    bool recordRestarts = false;
    std::vector<Clock::time_point> restarts;

    // Every chunk handed to the router, with the reply count it left (while recordChunks).
    struct Chunk
    {
        Clock::time_point at;
        std::string bytes;
        int countAfter;
    };
    bool recordChunks = false;
    std::vector<Chunk> chunks;

    // Every line the port was asked to write (while recordWrites), stamped at its first byte.
    struct WrittenLine
    {
        int64_t firstByteNs;
        std::string text; // without the terminators
    };
    std::atomic<bool> recordWrites{false};
    std::vector<WrittenLine> WrittenLines() const;

    QTemporaryDir config;
    TComm comm;
    TimedPanel panel;

private:
    void Receive(const QByteArray &bytes, Clock::time_point firstByte);
    // Any thread that writes, one line at a time (the control code holds its line lock).
    void NoteWritten(const uint8_t *data, size_t length);

    std::atomic<uint64_t> linesSent_{0};
    std::atomic<uint64_t> bytesSent_{0};
    uint64_t chunksRouted_ = 0;
    uint64_t repliesRouted_ = 0;
    uint64_t cyclesDone_ = 0;

    mutable std::mutex writtenMutex_;
    std::vector<WrittenLine> written_;
    bool lineOpen_ = false; // a recorded line has had its first byte
    WrittenLine current_;
};
