// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace psusim {

// Fault switches given at start. Reply numbers are 1-based and count every reply the supply
// produces (one per answered query) from the start, whether or not a fault kept it off the line.
// Set at run time through Simulator::SetFaults, the same numbers count from the moment of the
// call.
struct Faults
{
    bool silent = false;               // answer nothing
    int silentAfter = -1;              // answer this many queries, then none; < 0: off
    std::vector<int> dropReplies;      // leave these replies unsent
    std::vector<int> duplicateReplies; // send these replies twice, a burst gap apart
    std::vector<int> splitReplies;     // send these in two halves a burst gap apart
    bool splitEveryReply = false;
    bool badStatusMode = false;   // status mode code "x?" instead of digits
    bool badStatusOutput = false; // status output byte 'x'
    bool shortStatus = false;     // status reply "TRK" only
    int hangUpAfter = -1;         // hang up once this many replies are out, 0 at once; < 0: off
};

// The same switches once `replies` more replies have been produced, numbered from then on:
// replies already past leave the lists (which come out sorted, each number once), a silence
// already begun stays begun, and a hang-up already due is off.
Faults FaultsAfter(const Faults &faults, std::uint64_t replies);

} // namespace psusim
