// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/ControlState.h"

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

void TPendingSetpoints::ClearAll()
{
    for (auto &op : ops_)
        op = opIdle;
}

std::string *TControlState::LastSentSlot(uint8_t typedOp)
{
    switch (typedOp) {
    case opTypedVSet1: return &lastVSet1_;
    case opTypedVSet2: return &lastVSet2_;
    case opTypedISet1: return &lastISet1_;
    case opTypedISet2: return &lastISet2_;
    default: return nullptr;
    }
}

std::string TControlState::LastSent(uint8_t typedOp) const
{
    std::lock_guard<std::mutex> lock(lastSentMutex_);
    const std::string *slot = const_cast<TControlState *>(this)->LastSentSlot(typedOp);
    return slot ? *slot : std::string();
}

void TControlState::SetLastSent(uint8_t typedOp, const std::string &text)
{
    std::lock_guard<std::mutex> lock(lastSentMutex_);
    if (std::string *slot = LastSentSlot(typedOp))
        *slot = text;
}

void TControlState::Reset()
{
    OpCode = 0;
    ReplyMode = rmNone;
    ReplyCount = 0;
    OutputOn = false;
    PollEnabled = false;
    AwaitingReply = false;
    PendingSetpoint.ClearAll();
    StatusAnswerDue = false;
    DeviceLost = false;
    ModelIndex = 0;
    ProgressMode = 0;
    TrackCommand.clear();
    ReplyText.clear();
    RxPending.clear();
    std::lock_guard<std::mutex> lock(lastSentMutex_);
    lastVSet1_.clear();
    lastVSet2_.clear();
    lastISet1_.clear();
    lastISet2_.clear();
}
