// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/ControlState.h"

#include "control/Init.h"
#include "control/SupplyReplies.h"

TControlState ControlState;

std::atomic<uint8_t> *TPendingSetpoints::Slot(Field field)
{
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

void TPendingSetpoints::Set(Field field, uint8_t op)
{
    if (std::atomic<uint8_t> *slot = Slot(field))
        *slot = op;
}

uint8_t TPendingSetpoints::Take(Field field)
{
    std::atomic<uint8_t> *slot = Slot(field);
    return slot ? slot->exchange(opIdle) : uint8_t{opIdle};
}

void TPendingSetpoints::Restore(Field field, uint8_t op)
{
    if (std::atomic<uint8_t> *slot = Slot(field)) {
        uint8_t none = opIdle;
        slot->compare_exchange_strong(none, op);
    }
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

void TPendingSetpoints::ClearAll()
{
    for (auto &op : ops_)
        op = opIdle;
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
    ReplyBase = static_cast<int64_t>(QueriesWritten());
    OutputOn = false;
    PollEnabled = false;
    AwaitingReply = false;
    PendingSetpoint.ClearAll();
    StatusAnswerDue = false;
    DeviceLost = false;
    Linked = false;
    ModelIndex = 0;
    ProgressMode = 0;
    TrackCommand.clear();
    ReplyText.clear();
    RxPending.clear();
    ForgetHeldSetpoints();
    ForgetSupplyReplies();
}
