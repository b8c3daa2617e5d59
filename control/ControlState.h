// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process-wide control record through which the supply control coordinates, with its codes.
// Fields read by the poll worker are atomic; the texts it reads sit behind their own mutex.

#include "control/FrontPanel.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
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

// Setpoint changes made while the output is on and not yet sent, one per setpoint field
// (Edit5..Edit8): the operation that made the change (spinner or typed), or opIdle when none
// waits. The UI thread sets them; the poll worker's flush takes them.
class TPendingSetpoints
{
public:
    uint8_t Of(Field field) const;
    void Set(Field field, uint8_t op);
    // The change waiting for field, which is no longer pending.
    uint8_t Take(Field field);
    // Puts back a change that Take handed out and that could not be sent, unless the user has
    // made a newer one meanwhile.
    void Restore(Field field, uint8_t op);
    void Clear(Field field) { Set(field, opIdle); }
    bool Any() const;
    void ClearAll();
    // A change taken for sending whose line is still on its way to the port: it has not left
    // yet, though nothing is pending for its field any more.
    bool Sending(Field field) const;
    void SetSending(Field field, bool sending);

private:
    std::atomic<uint8_t> *Slot(Field field);
    const std::atomic<uint8_t> *Slot(Field field) const;
    std::array<std::atomic<uint8_t>, 4> ops_{{{opIdle}, {opIdle}, {opIdle}, {opIdle}}};
    std::array<std::atomic<bool>, 4> sending_{{{false}, {false}, {false}, {false}}};
};

struct TControlState
{
    std::atomic<uint8_t> OpCode{0};
    // Nothing received is routed before the first link sets a mode.
    std::atomic<uint8_t> ReplyMode{rmNone};
    // Replies placed under the running sequence: the reply to its k-th query is its k-th.
    std::atomic<uint8_t> ReplyCount{0};
    std::atomic<bool> OutputOn{false};
    // The panel's switch-ons of the output: how many so far (never back to 0, not even by
    // Reset, so that a new one is always told from an old one) and when the latest was. The
    // counters and stop rules tell one stretch of output on from the next by them. UI thread.
    uint64_t OutputOnCount = 0;
    std::chrono::steady_clock::time_point OutputOnSince;
    std::atomic<bool> PollEnabled{false};
    std::atomic<bool> AwaitingReply{false};
    TPendingSetpoints PendingSetpoint;
    // A "STATUS?" line went out and no complete reply has arrived since: the next one answers it.
    std::atomic<bool> StatusAnswerDue{false};
    // How many "STATUS?" lines have gone out: bytes received before the latest one cannot
    // begin its answer.
    std::atomic<uint32_t> StatusQueries{0};
    // The open device went away; until a port is opened again, a line that fails says nothing.
    std::atomic<bool> DeviceLost{false};
    // A link has begun since the port was opened or the device came back: the panel's controls
    // act on a supply whose state it has read. UI thread only.
    bool Linked = false;
    std::atomic<uint8_t> ModelIndex{0};
    std::atomic<uint8_t> ProgressMode{0};
    std::string TrackCommand; // UI thread only
    std::string ReplyText;    // the latest complete reply less its terminator; UI thread only
    // Queries written before the running sequence's first, UI thread only: query n of the
    // whole run is query n - ReplyBase of the sequence (see RestartReplyCount).
    int64_t ReplyBase = 0;
    // Bytes received and not yet routed, UI thread only: replies waiting behind one whose
    // routing still runs, then the start of a reply whose CR has not come yet.
    std::string RxPending;

    // What the supply holds for each setpoint field (Edit5..Edit8) as far as the panel knows:
    // the value of the last setpoint line written whole, or of the supply's own reading shown
    // since; none before either. Shared with the poll worker's flush.
    std::optional<double> HeldSetpoint(Field field) const;
    void SetHeldSetpoint(Field field, double value);
    void ForgetHeldSetpoints();
    void ForgetHeldSetpoint(Field field);

    // Back to the zero-filled start state.
    void Reset();

private:
    mutable std::mutex heldMutex_;
    std::array<std::optional<double>, 4> held_;
};

extern TControlState ControlState;
