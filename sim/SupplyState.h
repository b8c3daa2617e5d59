// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace psusim {

// The two-character mode codes of the status reply follow from these: "01", "11", "10".
enum class OutputMode { Independent = 0, Series = 1, Parallel = 2 };

// Setpoints in thousandths so that "12.345" round-trips exactly.
struct ChannelSetpoints
{
    int millivolts = 0;
    int milliamps = 0;

    bool operator==(const ChannelSetpoints &other) const
    {
        return millivolts == other.millivolts && milliamps == other.milliamps;
    }
    bool operator!=(const ChannelSetpoints &other) const { return !(*this == other); }
};

using ChannelPair = std::array<ChannelSetpoints, 2>;

// Everything the supply remembers; loads and noise live in SupplyModel.
struct SupplyState
{
    static constexpr int kMaxMillivolts = 32000;
    static constexpr int kMaxMilliamps = 5100;
    static constexpr int kMemorySlots = 4;

    ChannelPair channels{};
    bool outputOn = false;
    OutputMode mode = OutputMode::Independent;
    // Slot n (1-based) starts at n V / 0.1*n A on channel 1 and 2n V / 0.2*n A on channel 2,
    // so a recall is visible even before anything was saved.
    std::array<ChannelPair, kMemorySlots> memory{{
        {{{1000, 100}, {2000, 200}}},
        {{{2000, 200}, {4000, 400}}},
        {{{3000, 300}, {6000, 600}}},
        {{{4000, 400}, {8000, 800}}},
    }};
};

} // namespace psusim
