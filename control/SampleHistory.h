// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The samples kept in memory, oldest first, up to a fixed count: the oldest goes when a new one
// would exceed it.

#include "control/Sample.h"

#include <chrono>
#include <cstddef>
#include <deque>

// A poll cycle takes at least 200 ms + 9 x 300 ms; a day of such cycles fits.
constexpr size_t kMinCycleMs = 200 + 9 * 300;
constexpr size_t kHistoryCapacity = (24 * 3600 * 1000 + kMinCycleMs - 1) / kMinCycleMs;

class TSampleHistory
{
public:
    explicit TSampleHistory(size_t capacity = kHistoryCapacity);

    void Add(const TSample &sample);
    void Clear() { samples_.clear(); }
    size_t Size() const { return samples_.size(); }
    size_t Capacity() const { return capacity_; }
    bool Empty() const { return samples_.empty(); }
    const TSample &At(size_t index) const { return samples_[index]; }
    const TSample &Latest() const { return samples_.back(); }
    // Index of the first sample taken at or after t (Size() when none).
    size_t FirstAtOrAfter(std::chrono::steady_clock::time_point t) const;

private:
    size_t capacity_;
    std::deque<TSample> samples_;
};
