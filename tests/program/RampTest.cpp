// SPDX-License-Identifier: GPL-3.0-or-later
// The ramp helper: its values at the model's resolution, the last exactly the end, and what it
// refuses.

#include "program/Ramp.h"
#include "control/ControlState.h"

#include <gtest/gtest.h>

namespace {

// The tables hold how each case's ramp is made, not the ramp itself: g++ 12 stops with an
// internal compiler error at -O2 on a static table of Ramp values built by calls.
using MakeCaseRamp = Ramp (*)();

// Each ramp is handed to MakeRamp, which returns an empty string and fills the rows, or returns a
// reason and leaves the rows as they were. One suite covers each outcome, and both take their
// ramps from the same two builders, with small helpers changing one field to make a ramp
// refusable. The model sits in the global ControlState, so each test sets it before calling
// MakeRamp and resets it afterwards.
struct RampCase
{
    const char *name;
    // Decides the rounding of the values between the ends: a third of 1 V is 0.333 on model 1 and
    // 0.33 on model 2.
    int model;
    MakeCaseRamp ramp;
    std::vector<double> values;
};

// The row count includes both ends, so 1 to 5 in 5 rows moves by 1 each time. Channels count from
// 0.
Ramp ByRows(int channel, bool voltage, double from, double to, int rows)
{
    Ramp ramp;
    ramp.channel = channel;
    ramp.voltage = voltage;
    ramp.from = from;
    ramp.to = to;
    ramp.rows = rows;
    ramp.dwellMs = 2000;
    return ramp;
}

// The size carries no sign, as the direction follows from the two ends. If it does not divide the
// span, the last step is shorter: 0 to 1 by 0.3 ends 0.9, 1.
Ramp BySize(int channel, bool voltage, double from, double to, double size)
{
    Ramp ramp = ByRows(channel, voltage, from, to, 0);
    // The row count has to be absent, not 0, because a ramp giving both a count and a size is
    // refused.
    ramp.rows.reset();
    ramp.stepSize = size;
    return ramp;
}

// clang-format off
const RampCase kRampCases[] = {
    {"UpInRows", 1, [] { return ByRows(0, true, 1, 5, 5); }, {1, 2, 3, 4, 5}},
    {"DownInRows", 1, [] { return ByRows(1, false, 1, 0, 3); }, {1, 0.5, 0}},
    {"RowsAtModel1Resolution", 1, [] { return ByRows(0, true, 0, 1, 4); }, {0, 0.333, 0.667, 1}},
    {"RowsAtModel2Resolution", 2, [] { return ByRows(0, true, 0, 1, 4); }, {0, 0.33, 0.67, 1}},
    {"LastIsExactlyTheEnd", 2, [] { return ByRows(0, true, 0, 1.005, 2); }, {0, 1.005}},
    {"BySizeEven", 1, [] { return BySize(0, true, 10, 12, 0.5); }, {10, 10.5, 11, 11.5, 12}},
    {"BySizeLastShorter", 1, [] { return BySize(0, false, 0, 1, 0.3); }, {0, 0.3, 0.6, 0.9, 1}},
    {"BySizeDownwardWhateverTheSign", 1, [] { return BySize(1, true, 3, 1, 1); }, {3, 2, 1}},
    {"BySizeFromIsTo", 1, [] { return BySize(0, true, 2, 2, 1); }, {2}},
    {"BySizeNoNearlyEmptyLastStep", 1, [] { return BySize(0, true, 0, 0.3, 0.1); },
     {0, 0.1, 0.2, 0.3}},
};
// clang-format on

class RampRows : public ::testing::TestWithParam<RampCase>
{
protected:
    void SetUp() override { ControlState.ModelIndex = static_cast<uint8_t>(GetParam().model); }
    void TearDown() override { ControlState.Reset(); }
};

TEST_P(RampRows, SetOnlyTheRampedSetpoint)
{
    const RampCase &c = GetParam();
    const Ramp ramp = c.ramp();
    std::vector<ProgramStep> rows;
    ASSERT_EQ(MakeRamp(ramp, rows), "");
    // Stops the test on a mismatch, since the loop below indexes the expected values by row.
    ASSERT_EQ(rows.size(), c.values.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const ProgramStep &row = rows[k];
        const auto &ramped = ramp.voltage ? row.voltage : row.current;
        const auto &other = ramp.voltage ? row.current : row.voltage;
        ASSERT_TRUE(ramped[ramp.channel]) << "row " << k;
        EXPECT_NEAR(*ramped[ramp.channel], c.values[k], 1e-9) << "row " << k;
        // With channels 0 and 1, 1 - channel is the other one; it must stay blank so that the ramp
        // leaves that setpoint unchanged.
        EXPECT_FALSE(ramped[1 - ramp.channel]);
        EXPECT_FALSE(other[0] || other[1]);
        EXPECT_EQ(row.output, StepOutput::Unchanged);
        EXPECT_EQ(row.durationMs, ramp.dwellMs);
    }
    // Compared exactly, without the tolerance used above: an end of 1.005 on model 2 must not be
    // rounded to two decimals.
    EXPECT_EQ(*(ramp.voltage ? rows.back().voltage : rows.back().current)[ramp.channel], ramp.to);
}

INSTANTIATE_TEST_SUITE_P(, RampRows, ::testing::ValuesIn(kRampCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RefusedRamp
{
    const char *name;
    MakeCaseRamp ramp;
    const char *reason;
};

Ramp WithDwell(Ramp ramp, int64_t ms)
{
    ramp.dwellMs = ms;
    return ramp;
}

Ramp WithBoth(Ramp ramp)
{
    // The ramp passed in already has a row count, so adding a size makes it give both.
    ramp.stepSize = 1;
    return ramp;
}

Ramp WithChannel(Ramp ramp, int channel)
{
    ramp.channel = channel;
    return ramp;
}

// clang-format off
const RefusedRamp kRefusedRamps[] = {
    {"OneRow", [] { return ByRows(0, true, 1, 2, 1); }, "A ramp needs at least 2 steps"},
    {"TooManyRows", [] { return ByRows(0, true, 1, 2, 10001); }, "A ramp has at most 10000 steps"},
    {"TooSmallSteps", [] { return BySize(0, true, 0, 30, 0.001); },
     "A ramp has at most 10000 steps"},
    {"ZeroStep", [] { return BySize(0, true, 0, 3, 0); }, "The step size must be above 0"},
    {"ShortDwell", [] { return WithDwell(ByRows(0, true, 1, 2, 2), 500); }, "Dwell below 1 s"},
    {"RowsAndSize", [] { return WithBoth(ByRows(0, true, 1, 2, 2)); },
     "Give either the number of steps or the step size"},
    {"NoChannel3", [] { return WithChannel(ByRows(0, true, 1, 2, 2), 2); }, "No such channel"},
};
// clang-format on

class RampRefused : public ::testing::TestWithParam<RefusedRamp>
{
};

TEST_P(RampRefused, SaysWhyAndLeavesTheRows)
{
    ControlState.ModelIndex = 1;
    // Starts with three rows so that a refusal which cleared or added to them would change the
    // size.
    std::vector<ProgramStep> rows(3);
    EXPECT_EQ(MakeRamp(GetParam().ramp(), rows), GetParam().reason);
    EXPECT_EQ(rows.size(), 3u);
    // The checks above are EXPECT, which carry on after a mismatch, so the global state is still
    // reset for the next test.
    ControlState.Reset();
}

INSTANTIATE_TEST_SUITE_P(, RampRefused, ::testing::ValuesIn(kRefusedRamps),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
