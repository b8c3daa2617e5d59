// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/ControlState.h"

#include "control/Init.h"
#include "control/SupplyReplies.h"

// Holds the process-wide control record and does the bookkeeping for setpoint changes that wait to
// be sent. A change gets its number in Set, goes on its way through Take, and ends in NoteLeft,
// Restore or Drop, after which FateOf can tell a caller what became of it. The waiting operations
// are atomics that can be read without a lock, while changesMutex_ keeps each operation in step
// with its number and fate. The values the supply holds sit apart, behind heldMutex_. Reset
// returns the record to its state before a link.
TControlState ControlState;

std::atomic<uint8_t> *TPendingSetpoints::Slot(Field field)
{
    // Relies on Edit5 to Edit8 being consecutive in Field: Edit7 gives index 2, and a field
    // outside the four gives nullptr, which callers must check.
    const int index = static_cast<int>(field) - static_cast<int>(Field::Edit5);
    return index >= 0 && index < 4 ? &ops_[static_cast<size_t>(index)] : nullptr;
}

const std::atomic<uint8_t> *TPendingSetpoints::Slot(Field field) const
{
    return const_cast<TPendingSetpoints *>(this)->Slot(field);
}

uint8_t TPendingSetpoints::Of(Field field) const
{
    const std::atomic<uint8_t> *slot = Slot(field);
    return slot ? slot->load() : uint8_t{opIdle};
}

TPendingSetpoints::Changes *TPendingSetpoints::ChangesOf(Field field)
{
    const int index = static_cast<int>(field) - static_cast<int>(Field::Edit5);
    return index >= 0 && index < 4 ? &changes_[static_cast<size_t>(index)] : nullptr;
}

const TPendingSetpoints::Changes *TPendingSetpoints::ChangesOf(Field field) const
{
    return const_cast<TPendingSetpoints *>(this)->ChangesOf(field);
}

// Files a fate in a ring of 64 records per field, so the 65th overwrites the first. Number 0 means
// no change, which lets callers pass an empty taken without checking it.
void TPendingSetpoints::End(Changes &changes, uint64_t change, ChangeFate fate,
                            const std::string &reason)
{
    if (change == 0)
        return;
    changes.ended[changes.next] = {change, fate, reason};
    changes.next = (changes.next + 1) % kEndedKept;
    if (changes.taken == change)
        changes.taken = 0;
}

void TPendingSetpoints::Set(Field field, uint8_t op)
{
    std::atomic<uint8_t> *slot = Slot(field);
    if (!slot)
        return;
    std::lock_guard<std::mutex> lock(changesMutex_);
    Changes &changes = *ChangesOf(field);
    if (*slot != opIdle)
        End(changes, changes.latest, ChangeFate::Replaced);
    // Clearing uses up no number. With change 4 waiting, a new operation ends 4 as Replaced and
    // becomes 5; opIdle ends 4 and leaves latest at 4.
    if (op != opIdle)
        ++changes.latest;
    *slot = op;
}

uint8_t TPendingSetpoints::Take(Field field)
{
    std::atomic<uint8_t> *slot = Slot(field);
    if (!slot)
        return opIdle;
    std::lock_guard<std::mutex> lock(changesMutex_);
    const uint8_t op = slot->exchange(opIdle);
    // Remembers the number because a newer Set may raise latest while this change is on its way.
    if (op != opIdle)
        ChangesOf(field)->taken = ChangesOf(field)->latest;
    return op;
}

void TPendingSetpoints::Restore(Field field, uint8_t op)
{
    std::atomic<uint8_t> *slot = Slot(field);
    if (!slot)
        return;
    std::lock_guard<std::mutex> lock(changesMutex_);
    Changes &changes = *ChangesOf(field);
    uint8_t none = opIdle;
    // Succeeds only if the slot is still idle. If change 5 was set while 4 was on its way, 5 stays
    // waiting and 4 ends as Replaced.
    if (slot->compare_exchange_strong(none, op))
        changes.taken = 0; // waiting again, under its own number
    else
        End(changes, changes.taken, ChangeFate::Replaced);
}

void TPendingSetpoints::NoteLeft(Field field)
{
    if (!Slot(field))
        return;
    std::lock_guard<std::mutex> lock(changesMutex_);
    Changes &changes = *ChangesOf(field);
    End(changes, changes.taken, ChangeFate::Left);
}

void TPendingSetpoints::Held(Field field)
{
    std::atomic<uint8_t> *slot = Slot(field);
    if (!slot)
        return;
    std::lock_guard<std::mutex> lock(changesMutex_);
    Changes &changes = *ChangesOf(field);
    if (*slot != opIdle)
        End(changes, changes.latest, ChangeFate::Replaced);
    *slot = opIdle;
    // A value already held still gets a number of its own, ended at once, so that a caller asking
    // for Latest and then FateOf reads Left.
    End(changes, ++changes.latest, ChangeFate::Left);
}

void TPendingSetpoints::Drop(Field field, const std::string &reason)
{
    std::atomic<uint8_t> *slot = Slot(field);
    if (!slot)
        return;
    std::lock_guard<std::mutex> lock(changesMutex_);
    Changes &changes = *ChangesOf(field);
    if (*slot != opIdle)
        End(changes, changes.latest, ChangeFate::Replaced);
    else if (changes.taken != 0 && !Sending(field))
        End(changes, changes.taken, ChangeFate::Refused, reason);
    *slot = opIdle;
}

uint64_t TPendingSetpoints::Latest(Field field) const
{
    const Changes *changes = ChangesOf(field);
    if (!changes)
        return 0;
    std::lock_guard<std::mutex> lock(changesMutex_);
    return changes->latest;
}

ChangeFate TPendingSetpoints::FateOf(Field field, uint64_t change, std::string *reason) const
{
    const Changes *changes = ChangesOf(field);
    if (!changes || change == 0)
        return ChangeFate::Left;
    std::lock_guard<std::mutex> lock(changesMutex_);
    // Ended records are searched first, so a recorded fate wins over the waiting test below.
    for (const Ended &ended : changes->ended) {
        if (ended.change == change) {
            if (reason)
                *reason = ended.reason;
            return ended.fate;
        }
    }
    // Of reads the atomic without locking; taking changesMutex_ again here would deadlock, as it
    // is not recursive.
    if (changes->taken == change || (change == changes->latest && Of(field) != opIdle))
        return ChangeFate::Waiting;
    // Ended so long ago that its record is gone: nothing says it left.
    return ChangeFate::Replaced;
}

bool TPendingSetpoints::Any() const
{
    for (const auto &op : ops_) {
        if (op != opIdle)
            return true;
    }
    return false;
}

bool TPendingSetpoints::Sending(Field field) const
{
    const int index = static_cast<int>(field) - static_cast<int>(Field::Edit5);
    return index >= 0 && index < 4 && sending_[static_cast<size_t>(index)].load();
}

void TPendingSetpoints::SetSending(Field field, bool sending)
{
    const int index = static_cast<int>(field) - static_cast<int>(Field::Edit5);
    if (index >= 0 && index < 4)
        sending_[static_cast<size_t>(index)] = sending;
}

// Changes already taken keep their state, and numbering runs on, so a number handed out earlier
// never comes to mean a newer change.
void TPendingSetpoints::ClearAll(ChangeFate why)
{
    std::lock_guard<std::mutex> lock(changesMutex_);
    for (size_t k = 0; k < ops_.size(); ++k) {
        if (ops_[k] != opIdle)
            End(changes_[k], changes_[k].latest, why);
        ops_[k] = opIdle;
    }
}

namespace {

// Edit5..Edit8 as 0..3; -1 for a field that is no setpoint.
int SetpointIndex(Field field)
{
    const int index = static_cast<int>(field) - static_cast<int>(Field::Edit5);
    return index >= 0 && index < 4 ? index : -1;
}

} // namespace

std::optional<double> TControlState::HeldSetpoint(Field field) const
{
    const int index = SetpointIndex(field);
    std::lock_guard<std::mutex> lock(heldMutex_);
    return index < 0 ? std::nullopt : held_[static_cast<size_t>(index)];
}

void TControlState::SetHeldSetpoint(Field field, double value)
{
    const int index = SetpointIndex(field);
    std::lock_guard<std::mutex> lock(heldMutex_);
    if (index >= 0)
        held_[static_cast<size_t>(index)] = value;
}

void TControlState::ForgetHeldSetpoint(Field field)
{
    const int index = SetpointIndex(field);
    std::lock_guard<std::mutex> lock(heldMutex_);
    if (index >= 0)
        held_[static_cast<size_t>(index)] = std::nullopt;
}

void TControlState::ForgetHeldSetpoints()
{
    std::lock_guard<std::mutex> lock(heldMutex_);
    held_.fill(std::nullopt);
}

void TControlState::Reset()
{
    OpCode = 0;
    ReplyMode = rmNone;
    ReplyCount = 0;
    // Goes with the zeroed ReplyCount: with 37 queries written so far, the next one, number 38,
    // counts as the first of its sequence.
    ReplyBase = static_cast<int64_t>(QueriesWritten());
    OutputOn = false;
    PollEnabled = false;
    AwaitingReply = false;
    PendingSetpoint.ClearAll();
    StatusAnswerDue = false;
    DeviceLost = false;
    Linked = false;
    TimedOut = false;
    ModelIndex = 0;
    ProgressMode = 0;
    TrackCommand.clear();
    ReplyText.clear();
    RxPending.clear();
    ForgetHeldSetpoints();
    ForgetSupplyReplies();
}
