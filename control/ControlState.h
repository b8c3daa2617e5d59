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

// What became of one change to a setpoint field that waited for the poll.
enum class ChangeFate : uint8_t {
    Waiting,  // it still waits, or its line is on its way
    Left,     // its line was written whole, or the supply held its value already
    Replaced, // a newer change or entry for the field, or a link, came before it was sent
    Refused,  // its flush could not take it (a model with lower limits chosen meanwhile)
    Unlinked, // dropped as the panel fell back to the state before a link
};

// Setpoint changes made while the output is on and not yet sent, one per setpoint field
// (Edit5..Edit8): the operation that made the change (spinner or typed), or opIdle when none
// waits. The UI thread sets them; the poll worker's flush takes them.
//
// Each change is numbered per field, and what became of it is kept for the last few, so that
// whoever made one (a remote client) can learn whether its line left whole.
class TPendingSetpoints
{
public:
    uint8_t Of(Field field) const;
    // A change waits for field; one waiting unsent before it is replaced.
    void Set(Field field, uint8_t op);
    // The change waiting for field, which is no longer pending; it is on its way until NoteLeft,
    // Restore or Drop says what became of it.
    uint8_t Take(Field field);
    // Puts back a change that Take handed out and that could not be sent, unless the user has
    // made a newer one meanwhile (it is then replaced).
    void Restore(Field field, uint8_t op);
    // The change taken for field was written whole, or needs no line (the supply holds it).
    void NoteLeft(Field field);
    // A change the supply holds already: nothing waits for field, and one waiting unsent
    // before it is replaced.
    void Held(Field field);
    // Nothing waits for field any more: an entry was refused. A change still waiting gives way
    // to that entry (replaced); one taken for its flush was refused there, for reason.
    void Drop(Field field, const std::string &reason);
    void Clear(Field field) { Set(field, opIdle); }
    bool Any() const;
    // Nothing waits for any field; what waited unsent ends as why says.
    void ClearAll(ChangeFate why = ChangeFate::Replaced);
    // A change taken for sending whose line is still on its way to the port: it has not left
    // yet, though nothing is pending for its field any more.
    bool Sending(Field field) const;
    void SetSending(Field field, bool sending);

    // The number of the newest change to field (0 before any).
    uint64_t Latest(Field field) const;
    // What became of change number change of field; reason, when given, gets a refusal's.
    ChangeFate FateOf(Field field, uint64_t change, std::string *reason = nullptr) const;

private:
    struct Ended
    {
        uint64_t change = 0;
        ChangeFate fate = ChangeFate::Waiting;
        std::string reason;
    };
    static constexpr size_t kEndedKept = 64;
    struct Changes
    {
        uint64_t latest = 0;
        uint64_t taken = 0; // on its way: taken, not yet known to have left
        std::array<Ended, kEndedKept> ended{};
        size_t next = 0;
    };
    std::atomic<uint8_t> *Slot(Field field);
    const std::atomic<uint8_t> *Slot(Field field) const;
    Changes *ChangesOf(Field field);
    const Changes *ChangesOf(Field field) const;
    // Under changesMutex_.
    static void End(Changes &changes, uint64_t change, ChangeFate fate,
                    const std::string &reason = std::string());
    std::array<std::atomic<uint8_t>, 4> ops_{{{opIdle}, {opIdle}, {opIdle}, {opIdle}}};
    std::array<std::atomic<bool>, 4> sending_{{{false}, {false}, {false}, {false}}};
    mutable std::mutex changesMutex_;
    std::array<Changes, 4> changes_{};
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
    // The timeout countdown has begun since the last link: the supply stopped answering. Until
    // the next link nothing a program or a client asks for goes out, and the poll watch restarts
    // no poll. UI thread only.
    bool TimedOut = false;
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
