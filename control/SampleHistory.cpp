// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/SampleHistory.h"

#include <algorithm>

// At least 1, since with 0 the loop in Add would never end its popping.
TSampleHistory::TSampleHistory(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

// Dropping the oldest moves every index down by one, so an index found earlier may then name a
// later sample.
void TSampleHistory::Add(const TSample &sample)
{
    while (samples_.size() >= capacity_)
        samples_.pop_front();
    samples_.push_back(sample);
}

size_t TSampleHistory::FirstAtOrAfter(std::chrono::steady_clock::time_point t) const
{
    // Samples arrive in time order on one monotonic clock.
    const auto it =
        std::lower_bound(samples_.begin(), samples_.end(), t,
                         [](const TSample &s, std::chrono::steady_clock::time_point at) {
                             // Strictly earlier, so a sample taken exactly at t is the one found.
                             return s.monotonic < at;
                         });
    return static_cast<size_t>(it - samples_.begin());
}
