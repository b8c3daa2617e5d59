// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <termios.h>

namespace serial {

// Outcome of opening a port; reason is a sentence the user can act on.
struct OpenResult
{
    bool ok = false;
    std::string reason;
};

// Owns one serial device at 9600 8N1 with a reader thread that cuts the input into bursts
// (100 ms of silence or 2048 bytes) and a writer thread that drains an ordered queue.
// Open and Close belong to one owning thread, never a handler; Write and IsOpen may be called
// from any thread.
class SerialCore
{
public:
    // Called on the reader thread with 1..MaxBurst bytes, valid only during the call, and when
    // the burst's first byte was read.
    using BurstHandler = std::function<void(const uint8_t *data, size_t n,
                                            std::chrono::steady_clock::time_point firstByte)>;
    // Called once on the reader thread when the device goes away.
    using LostHandler = std::function<void()>;

    static constexpr size_t MaxBurst = 2048;
    static constexpr int SilenceMs = 100;
    // How long Close lets bytes already accepted go out before it discards the rest.
    static constexpr int DrainMs = 250;

    SerialCore(BurstHandler onBurst, LostHandler onLost);
    ~SerialCore();

    SerialCore(const SerialCore &) = delete;
    SerialCore &operator=(const SerialCore &) = delete;

    // Closes any open device first. Only a tty character device is opened: anything else is
    // refused, from stat and sysfs, without being opened. On failure nothing stays open and no
    // descriptor is kept. The terminal settings found are put back at Close.
    OpenResult Open(const std::string &devicePath);
    // Does nothing when closed. Otherwise refuses further writes, lets the bytes already
    // accepted reach the line for at most DrainMs, discards what is still unread (and unsent,
    // if the drain ran out of time) and joins both threads.
    void Close();
    // Copies the bytes and queues them behind earlier writes; false when not open or lost.
    bool Write(const uint8_t *data, size_t n);
    // True between a successful Open and Close, unless the device has gone away.
    bool IsOpen() const;

private:
    void ReaderLoop();
    void WriterLoop();
    bool WriteAll(const std::vector<uint8_t> &chunk);
    // True when everything accepted has left, as far as the driver can tell.
    bool Drain();
    void MarkLost();
    void Wake();
    void Release(bool drained);

    BurstHandler onBurst_;
    LostHandler onLost_;

    // Touched only by the owning thread, and by the worker threads between their start and join.
    int fd_ = -1;
    termios savedSettings_{}; // as found at open, put back at close
    int wakeFd_ = -1;
    bool started_ = false;
    std::thread reader_;
    std::thread writer_;

    mutable std::mutex mutex_;
    std::condition_variable queueChanged_;
    std::condition_variable chunkWritten_;
    std::deque<std::vector<uint8_t>> queue_; // guarded by mutex_
    bool accepting_ = false;                 // guarded by mutex_
    bool writing_ = false;                   // guarded by mutex_: the writer holds a chunk
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
};

} // namespace serial
