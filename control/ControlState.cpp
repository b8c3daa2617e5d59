#include "control/ControlState.h"

TControlState ControlState;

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
    ReplyMode = 0;
    ReplyCount = 0;
    OutputOn = false;
    PollEnabled = false;
    AwaitingReply = false;
    PendingSetpoint = false;
    ModelIndex = 0;
    ProgressMode = 0;
    TrackCommand.clear();
    ReplyText.clear();
    std::lock_guard<std::mutex> lock(lastSentMutex_);
    lastVSet1_.clear();
    lastVSet2_.clear();
    lastISet1_.clear();
    lastISet2_.clear();
}
