// SPDX-License-Identifier: GPL-3.0-or-later
// Which query a reply answers. Replies carry no tag, and a reply lost or sent twice must not
// move every later reply of its sequence into the row below or above: a reply answers the
// latest query that had gone out when its first byte arrived. One that arrives while that query
// is answered already is extra and goes nowhere; a query whose reply never came leaves its row
// unanswered.

#include "control/Init.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// Longer than any sequence: a reply older than the queries kept here answers none of them.
constexpr size_t kKeptQueries = 64;

struct QueryLog
{
    std::mutex mutex;
    uint64_t written = 0;
    // When query n began to be written, at n % kKeptQueries.
    std::array<Clock::time_point, kKeptQueries> at{};
};

QueryLog gLog;

// The number of the latest query that began to be written before t; 0 when none did.
uint64_t QueriesWrittenBefore(Clock::time_point t)
{
    std::lock_guard<std::mutex> lock(gLog.mutex);
    const uint64_t oldest = gLog.written > kKeptQueries ? gLog.written - kKeptQueries + 1 : 1;
    for (uint64_t n = gLog.written; n >= oldest && n > 0; --n) {
        if (gLog.at[n % kKeptQueries] < t)
            return n;
    }
    return oldest - 1;
}

int64_t Position(uint64_t query)
{
    return static_cast<int64_t>(query) - ControlState.ReplyBase;
}

} // namespace

void NoteQueryWritten()
{
    std::lock_guard<std::mutex> lock(gLog.mutex);
    ++gLog.written;
    gLog.at[gLog.written % kKeptQueries] = Clock::now();
}

uint64_t QueriesWritten()
{
    std::lock_guard<std::mutex> lock(gLog.mutex);
    return gLog.written;
}

void RestartReplyCount(uint8_t count)
{
    ControlState.ReplyCount = count;
    ControlState.ReplyBase = static_cast<int64_t>(QueriesWritten()) - count;
}

std::optional<uint8_t> PlaceReply(Clock::time_point firstByte)
{
    const int64_t position = Position(QueriesWrittenBefore(firstByte));
    if (position <= ControlState.ReplyCount)
        return std::nullopt;
    return static_cast<uint8_t>(std::min<int64_t>(position, 255));
}

bool LatestQueryAnswered()
{
    return Position(QueriesWritten()) <= ControlState.ReplyCount;
}
