#pragma once
// The process-wide control record through which the supply control coordinates, with its codes.
// Fields read by the poll worker are atomic; the texts it reads sit behind their own mutex.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

enum OpCodes : uint8_t {
    opLinkQuery = 0,
    opStartPoll = 1,
    opTrackIndep = 2,
    opTrackParallel = 3,
    opTrackSeries = 4,
    opSpinVSet1 = 5,
    opSpinVSet2 = 6,
    opSpinISet1 = 7,
    opSpinISet2 = 8,
    opSave = 9,
    opRecall = 10,
    opOutputOn = 11,
    opOutputOff = 12,
    opTypedVSet1 = 13,
    opTypedVSet2 = 14,
    opTypedISet1 = 15,
    opTypedISet2 = 16,
    opIdle = 255,
};

enum ReplyModes : uint8_t { rmLink = 0, rmMonitor = 1, rmRecall = 10, rmNone = 255 };

enum ProgressModes : uint8_t { pmStep = 1, pmCountdown = 2, pmNone = 255 };

struct TControlState
{
    std::atomic<uint8_t> OpCode{0};
    std::atomic<uint8_t> ReplyMode{0};
    std::atomic<uint8_t> ReplyCount{0};   // wraps 255 -> 0
    std::atomic<bool> OutputOn{false};
    std::atomic<bool> PollEnabled{false};
    std::atomic<bool> AwaitingReply{false};
    std::atomic<bool> PendingSetpoint{false};
    std::atomic<uint8_t> ModelIndex{0};
    std::atomic<uint8_t> ProgressMode{0};
    std::string TrackCommand;   // UI thread only
    std::string ReplyText;      // UI thread only

    // The typed-entry last-sent texts, shared with the poll worker's flush.
    std::string LastSent(uint8_t typedOp) const;
    void SetLastSent(uint8_t typedOp, const std::string &text);

    // Back to the zero-filled start state.
    void Reset();

private:
    mutable std::mutex lastSentMutex_;
    std::string lastVSet1_, lastVSet2_, lastISet1_, lastISet2_;
    std::string *LastSentSlot(uint8_t typedOp);
};

extern TControlState ControlState;
