// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ErrorQueue.h"

namespace remote {

// Keeps reported errors in arrival order up to kDepth and hands them out oldest first, removing
// each as it is read. Reading an empty queue yields code 0 with the no-error text.
void ErrorQueue::Push(ScpiError error)
{
    Push(static_cast<int>(error), ErrorText(error));
}

void ErrorQueue::Push(int code, std::string text)
{
    if (entries_.size() < kDepth) {
        entries_.push_back({code, std::move(text)});
        return;
    }
    const ScpiError overflow = ScpiError::QueueOverflow;
    // Replaces the newest entry, so the earliest errors survive.
    entries_.back() = {static_cast<int>(overflow), ErrorText(overflow)};
}

ErrorEntry ErrorQueue::Pop()
{
    if (entries_.empty())
        return {0, ErrorText(ScpiError::NoError)};
    ErrorEntry entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
}

std::string ErrorQueue::PopReply()
{
    const ErrorEntry entry = Pop();
    return ErrorReply(entry.code, entry.text);
}

} // namespace remote
