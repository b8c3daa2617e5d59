// SPDX-License-Identifier: GPL-3.0-or-later
// The history's bounds: a day of cycles fits, the oldest sample goes first, and the search by
// time finds the first sample of a span.

#include "control/SampleHistory.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// Tests the bounded sample history with samples whose time and first value carry the same second,
// so that values[0] tells which sample stands at an index once the history has overflowed.
TSample At(int second)
{
    TSample sample;
    sample.monotonic = steady_clock::time_point(seconds(second));
    sample.values[0] = second;
    return sample;
}

TEST(SampleHistory, HoldsADayOfTheFastestPollCycles)
{
    EXPECT_GE(kHistoryCapacity * kMinCycleMs, 24u * 3600u * 1000u);
    EXPECT_EQ(TSampleHistory().Capacity(), kHistoryCapacity);
}

TEST(SampleHistory, DropsTheOldestWhenFull)
{
    TSampleHistory history(3);
    for (int s = 1; s <= 5; ++s)
        history.Add(At(s));
    ASSERT_EQ(history.Size(), 3u);
    EXPECT_EQ(history.At(0).values[0], 3.0);
    EXPECT_EQ(history.At(2).values[0], 5.0);
    EXPECT_EQ(history.Latest().values[0], 5.0);
}

TEST(SampleHistory, AFullDayStaysAtCapacity)
{
    TSampleHistory history;
    // The 100 samples beyond the capacity push out cycles 0 to 99. With 3 s between cycles, index
    // 0 is then cycle 100, at 300 s.
    const int cycles = static_cast<int>(kHistoryCapacity) + 100;
    for (int s = 0; s < cycles; ++s)
        history.Add(At(s * 3));
    EXPECT_EQ(history.Size(), kHistoryCapacity);
    EXPECT_EQ(history.At(0).values[0], 300.0);
}

TEST(SampleHistory, FirstAtOrAfterFindsTheSpansStart)
{
    TSampleHistory history;
    for (int s : {10, 13, 16, 19})
        history.Add(At(s));
    // A second between two samples gives the later one: 11 lies between 10 and 13 and gives 1.
    // Past the last sample the answer is the size, 4, one more than the last index.
    const struct
    {
        int second;
        size_t index;
    } rows[] = {{0, 0}, {10, 0}, {11, 1}, {16, 2}, {19, 3}, {20, 4}};
    for (const auto &row : rows)
        EXPECT_EQ(history.FirstAtOrAfter(steady_clock::time_point(seconds(row.second))), row.index)
            << row.second;
    EXPECT_EQ(TSampleHistory().FirstAtOrAfter(steady_clock::time_point()), 0u);
}

} // namespace
