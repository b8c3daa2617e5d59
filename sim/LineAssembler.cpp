// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/LineAssembler.h"

namespace psusim {

// Collects bytes in pending_ until a terminator completes the line, keeping the partial line and
// the CR flag between calls so that either may span two reads.
std::vector<std::string> LineAssembler::Feed(std::string_view bytes)
{
    std::vector<std::string> lines;
    for (char c : bytes) {
        const bool swallow = c == '\n' && lastWasCr_;
        // Updated for a swallowed LF too, so CR LF LF gives a line and then an empty one.
        lastWasCr_ = c == '\r';
        if (swallow)
            continue;
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(pending_));
            pending_.clear();
            continue;
        }
        if (pending_.size() < kMaxLineLength)
            pending_.push_back(c);
    }
    return lines;
}

} // namespace psusim
