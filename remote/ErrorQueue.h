// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/ScpiError.h"

#include <cstddef>
#include <deque>
#include <string>

namespace remote {

struct ErrorEntry
{
    int code = 0;
    std::string text;
};

// One client's error queue, oldest first. It holds kDepth entries; an error arriving when it is
// full turns the newest entry into QueueOverflow and is itself lost, as are any more until
// entries are read.
class ErrorQueue
{
public:
    static constexpr std::size_t kDepth = 16;

    void Push(ScpiError error);
    // For errors whose text says more than the standard one.
    void Push(int code, std::string text);

    // Takes the oldest entry; {0, "No error"} when there is none.
    ErrorEntry Pop();
    // Pop() as the reply to SYSTem:ERRor?: 0,"No error" or -113,"Undefined header".
    std::string PopReply();

    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }

private:
    std::deque<ErrorEntry> entries_;
};

} // namespace remote
