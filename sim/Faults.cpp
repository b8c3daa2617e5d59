// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Faults.h"

#include <algorithm>

namespace psusim {

namespace {

// Renumbers fault switches so that they count from a later reply. StillToCome keeps the entries
// beyond the replies already produced and shifts them down, so {5, 2, 5} after 2 replies becomes
// {3}. FaultsAfter shifts the two single limits in the same way, and with zero replies it merely
// tidies the lists.
std::vector<int> StillToCome(const std::vector<int> &numbers, std::uint64_t replies)
{
    std::vector<int> later;
    for (int k : numbers) {
        if (k > 0 && static_cast<std::uint64_t>(k) > replies)
            later.push_back(static_cast<int>(static_cast<std::uint64_t>(k) - replies));
    }
    std::sort(later.begin(), later.end());
    later.erase(std::unique(later.begin(), later.end()), later.end());
    return later;
}

} // namespace

Faults FaultsAfter(const Faults &faults, std::uint64_t replies)
{
    Faults after = faults;
    if (faults.silentAfter >= 0) {
        const auto answered = static_cast<std::uint64_t>(faults.silentAfter);
        // Once used up this stays 0, because a negative value would switch the silence off.
        after.silentAfter = answered > replies ? static_cast<int>(answered - replies) : 0;
    }
    after.dropReplies = StillToCome(faults.dropReplies, replies);
    after.duplicateReplies = StillToCome(faults.duplicateReplies, replies);
    after.splitReplies = StillToCome(faults.splitReplies, replies);
    // A 0 passes through unchanged, so the caller can still see an immediate hang-up.
    if (faults.hangUpAfter > 0) {
        const auto out = static_cast<std::uint64_t>(faults.hangUpAfter);
        after.hangUpAfter = out > replies ? static_cast<int>(out - replies) : -1;
    }
    return after;
}

} // namespace psusim
