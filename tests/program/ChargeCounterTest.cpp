// SPDX-License-Identifier: GPL-3.0-or-later
// The charge and energy counters on synthetic samples: trapezoids over the samples' own times,
// a missing value or a sample with the output off interrupting the count (never a zero), a break
// between two stretches of output on, and a reset per channel.

#include "program/ChargeCounter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace std::chrono;
// One constant fits the volts, the amps and the output flag of a Point, since nullopt converts to
// an empty optional of either type.
constexpr std::nullopt_t kMissing = std::nullopt;

// One reading of channel 1 in a case table. The output defaults to on, so {0, 2, 1} means 2 V and
// 1 A at time 0 with the output on.
struct Point
{
    double at;                   // seconds
    std::optional<double> volts; // channel 1
    std::optional<double> amps;  // channel 1
    std::optional<bool> output = true;
};

TSample SampleOf(const Point &p)
{
    TSample sample;
    // Seconds become whole milliseconds by truncation, so 0.0005 s would land on 0.
    sample.monotonic = steady_clock::time_point(milliseconds(static_cast<long long>(p.at * 1000)));
    sample.values[static_cast<size_t>(Quantity::VOut1)] = p.volts;
    sample.values[static_cast<size_t>(Quantity::IOut1)] = p.amps;
    // Channel 2 draws a steady 0.25 A at 4 V throughout.
    sample.values[static_cast<size_t>(Quantity::VOut2)] = 4.0;
    // That is 1 W, so channel 2 gathers 0.25 Ah and 1 Wh per hour whatever channel 1 does.
    sample.values[static_cast<size_t>(Quantity::IOut2)] = 0.25;
    sample.output = p.output;
    return sample;
}

struct CounterCase
{
    const char *name;
    std::vector<Point> points;
    // Expected totals by hand: 1 A rising to 2 A over an hour averages 1.5 A, giving 1.5 Ah, and
    // 15 Wh at 10 V.
    double ampereHours; // channel 1
    double wattHours;
};

// clang-format off
const CounterCase kCounterCases[] = {
    {"noSampleNothing", {}, 0, 0},
    {"oneSampleNoInterval", {{0, 2, 1}}, 0, 0},
    {"steadyCurrentOverAnHour", {{0, 2, 1}, {1800, 2, 1}, {3600, 2, 1}}, 1.0, 2.0},
    {"trapezoidBetweenTwoReadings", {{0, 10, 1}, {3600, 10, 2}}, 1.5, 15.0},
    {"unevenIntervals", {{0, 1, 1}, {900, 1, 3}, {3600, 1, 1}}, 0.5 + 1.5, 0.5 + 1.5},
    {"missingCurrentInterruptsBoth", {{0, 2, 1}, {3600, 2, kMissing}, {7200, 2, 1}, {10800, 2, 1}},
     1.0, 2.0},
    {"missingVoltageInterruptsOnlyTheEnergy",
     {{0, 2, 1}, {3600, kMissing, 1}, {7200, 2, 1}}, 2.0, 0},
    {"outputOffInterrupts", {{0, 2, 1}, {3600, 2, 1, false}, {7200, 2, 1}, {10800, 2, 1}},
     1.0, 2.0},
    {"outputUnknownStillCounts", {{0, 2, 1}, {3600, 2, 1, kMissing}}, 1.0, 2.0},
    {"sameTimeAddsNothing", {{3600, 2, 1}, {3600, 2, 5}, {7200, 2, 5}}, 5.0, 10.0},
    {"negativeCurrentCountsBack", {{0, 2, 1}, {3600, 2, -1}}, 0, 0},
};
// clang-format on

class ChargeCounting : public ::testing::TestWithParam<CounterCase>
{
};

// Each case starts from fresh counters and feeds its points in table order, so one case's totals
// cannot leak into the next.
TEST_P(ChargeCounting, TrapezoidsOverTheSamplesTimes)
{
    const CounterCase &c = GetParam();
    TChargeCounters counters;
    for (const Point &p : c.points)
        counters.Add(SampleOf(p));
    EXPECT_DOUBLE_EQ(counters.Of(1).AmpereHours(), c.ampereHours);
    EXPECT_DOUBLE_EQ(counters.Of(1).WattHours(), c.wattHours);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChargeCounting, ::testing::ValuesIn(kCounterCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two hours pass with channel 1's current missing at the end: it counts nothing, while channel 2
// reaches 0.25 A x 2 h = 0.5 Ah and 2 Wh.
TEST(ChargeCounters, ChannelsCountApart)
{
    TChargeCounters counters;
    counters.Add(SampleOf({0, 2, 1}));
    counters.Add(SampleOf({7200, 2, kMissing}));
    // Counts() is indexed from 0 while Of() takes the channel number from 1, so counts[1] is
    // channel 2.
    const TCounts counts = counters.Counts();
    EXPECT_EQ(counts[0].ampereHours, 0.0);
    EXPECT_EQ(counts[0].wattHours, 0.0);
    EXPECT_DOUBLE_EQ(*counts[1].ampereHours, 0.5);
    EXPECT_DOUBLE_EQ(*counts[1].wattHours, 2.0);
}

TEST(ChargeCounters, ABreakLeavesTheIntervalAcrossItUncounted)
{
    TChargeCounters counters;
    counters.Add(SampleOf({0, 2, 1}));
    counters.Add(SampleOf({3600, 2, 1}));
    // The next sample comes nine hours after the last. Were that gap counted, channel 1 would show
    // 11 Ah instead of 1 + 1.
    counters.Break();
    counters.Add(SampleOf({36000, 2, 1}));
    counters.Add(SampleOf({39600, 2, 1}));
    EXPECT_DOUBLE_EQ(counters.Of(1).AmpereHours(), 2.0);
    EXPECT_DOUBLE_EQ(counters.Of(2).AmpereHours(), 0.5);
}

TEST(ChargeCounters, ResetOfOneChannelLeavesTheOther)
{
    TChargeCounters counters;
    counters.Add(SampleOf({0, 2, 1}));
    counters.Add(SampleOf({3600, 2, 1}));
    counters.Reset(1);
    EXPECT_EQ(counters.Of(1).AmpereHours(), 0.0);
    EXPECT_EQ(counters.Of(1).WattHours(), 0.0);
    EXPECT_DOUBLE_EQ(counters.Of(2).AmpereHours(), 0.25);
    // The reset channel counts again from its next sample on.
    counters.Add(SampleOf({7200, 2, 1}));
    // Channel 1 counts just this last hour, as its reset also dropped the sample at 3600 s as a
    // starting point. Channel 2 has run on for three hours: 3 x 0.25 = 0.75 Ah.
    counters.Add(SampleOf({10800, 2, 1}));
    EXPECT_DOUBLE_EQ(counters.Of(1).AmpereHours(), 1.0);
    EXPECT_DOUBLE_EQ(counters.Of(2).AmpereHours(), 0.75);
    // Without an argument the reset clears both channels.
    counters.Reset();
    EXPECT_EQ(counters.Of(1).AmpereHours(), 0.0);
    EXPECT_EQ(counters.Of(2).WattHours(), 0.0);
}

} // namespace
