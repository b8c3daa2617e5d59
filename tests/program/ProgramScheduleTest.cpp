// SPDX-License-Identifier: GPL-3.0-or-later
// The planning arithmetic: which step a running time falls in, when the next one begins, the
// time left, the running time on a clock the test sets with pauses taken out, and the words.

#include "program/ProgramSchedule.h"
#include "program/ProgramStatus.h"
#include "program/ProgramTimeline.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Table rows and hand-set time points check three things: which step a running time falls in, how
// clock readings become running time, and how the status line is worded. Each table row becomes
// one named test. The timeline tests build time points from a fixed offset, so they neither sleep
// nor read the real clock. The drift test joins both halves: the timeline's running time picks the
// spot, and the spot's step end goes back to the timeline to give the next wake time. The constant
// is the largest int64_t, the value at which sums of durations are held.
constexpr int64_t kEndOfTime = std::numeric_limits<int64_t>::max();

struct SpotCase
{
    const char *name;
    std::vector<int64_t> durations;
    // Number of passes through the durations; 0 runs until stopped, which leaves no total and so
    // no time left.
    int repeat;
    int64_t runningMs;
    bool finished;
    size_t step;
    int pass;
    // Counted from the start of the program, not of the pass: at 4000 with passes of 3000, pass 1
    // is 1000 in, so step 1 runs from 3000 + 1000 = 4000 to 6000.
    int64_t stepStartMs;
    int64_t stepEndMs;
    // Time left in the whole program over its passes, for example 3 x 3000 - 4000 = 5000.
    std::optional<int64_t> leftMs;
};

// clang-format off
const SpotCase kSpotCases[] = {
    {"Start", {1000, 2000, 3000}, 1, 0, false, 0, 0, 0, 1000, 6000},
    {"LastMillisecondOfFirstStep", {1000, 2000, 3000}, 1, 999, false, 0, 0, 0, 1000, 5001},
    {"SecondStepBeginsExactly", {1000, 2000, 3000}, 1, 1000, false, 1, 0, 1000, 3000, 5000},
    {"ThirdStep", {1000, 2000, 3000}, 1, 4500, false, 2, 0, 3000, 6000, 1500},
    {"Ended", {1000, 2000, 3000}, 1, 6000, true, 0, 0, 0, 0, 0},
    {"SecondPass", {1000, 2000}, 3, 4000, false, 1, 1, 4000, 6000, 5000},
    {"LastPassEnds", {1000, 2000}, 3, 9000, true, 0, 0, 0, 0, 0},
    {"UntilStoppedFarOn", {1000, 2000}, 0, 3000LL * 1000000 + 1500, false, 1, 1000000,
     3000LL * 1000000 + 1000, 3000LL * 1000000 + 3000, std::nullopt},
    // Sums beyond the range stay at its end rather than wrapping round to an end at once.
    {"StepsBeyondTheRange", {5000000000000000000, 5000000000000000000}, 1, 1000, false, 0, 0, 0,
     5000000000000000000, kEndOfTime - 1000},
    {"SecondStepBeyondTheRange", {5000000000000000000, 5000000000000000000}, 1,
     6000000000000000000, false, 1, 0, 5000000000000000000, kEndOfTime,
     kEndOfTime - 6000000000000000000},
    {"PassesBeyondTheRange", {4000000000000000000}, 3, 4000000000000000005, false, 0, 1,
     4000000000000000000, 8000000000000000000, kEndOfTime - 4000000000000000005},
};
// clang-format on

class ScheduleSpots : public ::testing::TestWithParam<SpotCase>
{
};

TEST_P(ScheduleSpots, StepsBeginAfterTheDurationsBeforeThem)
{
    const SpotCase &c = GetParam();
    const ScheduleSpot spot = ProgramSchedule(c.durations, c.repeat).At(c.runningMs);
    EXPECT_EQ(spot.finished, c.finished);
    EXPECT_EQ(spot.programLeftMs, c.leftMs);
    // Once finished there is no current step, so the row's step, pass and bounds are not compared.
    // A running time equal to the total already counts as finished.
    if (c.finished)
        return;
    EXPECT_EQ(spot.step, c.step);
    EXPECT_EQ(spot.pass, c.pass);
    EXPECT_EQ(spot.stepStartMs, c.stepStartMs);
    EXPECT_EQ(spot.stepEndMs, c.stepEndMs);
}

INSTANTIATE_TEST_SUITE_P(, ScheduleSpots, ::testing::ValuesIn(kSpotCases),
                         [](const auto &info) { return std::string(info.param.name); });

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(ProgramTimeline, RunningTimeLeavesOutThePausesAndStepsShiftByThem)
{
    const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(5);
    ProgramTimeline timeline;
    timeline.Start(t0);
    EXPECT_EQ(timeline.RunningMs(t0 + milliseconds(1500)), 1500);
    EXPECT_EQ(timeline.When(2000), t0 + milliseconds(2000));

    timeline.Pause(t0 + milliseconds(1500));
    EXPECT_TRUE(timeline.Paused());
    EXPECT_EQ(timeline.RunningMs(t0 + milliseconds(9000)), 1500) << "frozen while paused";
    timeline.Resume(t0 + milliseconds(11500));
    // 12000 on the clock less the 10000 spent paused.
    EXPECT_EQ(timeline.RunningMs(t0 + milliseconds(12000)), 2000);
    // The next step's start moves by the 10 s paused, and by nothing else.
    EXPECT_EQ(timeline.When(2000), t0 + milliseconds(12000));

    // A second pause adds to the first.
    timeline.Pause(t0 + milliseconds(13000));
    timeline.Resume(t0 + milliseconds(14000));
    EXPECT_EQ(timeline.When(5000), t0 + milliseconds(5000 + 11000));
}

TEST(ProgramTimeline, NoDriftAfterManyStepsOfAFakeClock)
{
    // A thousand 1 s steps, each "woken" 7 ms late: step k still begins at start + k s.
    const ProgramSchedule schedule(std::vector<int64_t>(1000, 1000), 1);
    ProgramTimeline timeline;
    const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);
    timeline.Start(t0);
    Clock::time_point now = t0;
    for (size_t k = 0; k < 999; ++k) {
        const ScheduleSpot spot = schedule.At(timeline.RunningMs(now));
        ASSERT_EQ(spot.step, k);
        // The next wake time comes from the step's planned end, not from the late wake before it,
        // so the 7 ms never adds up: now is 1007, then 2007, then 3007 after the start.
        now = timeline.When(spot.stepEndMs) + milliseconds(7);
    }
    // The loop leaves now at 999007, inside the last step, which must begin at 999000.
    // Carried-over lateness would have put it almost 7 s off.
    EXPECT_EQ(timeline.When(schedule.At(timeline.RunningMs(now)).stepStartMs),
              t0 + milliseconds(999 * 1000));
}

struct TextCase
{
    const char *name;
    ScheduleSpot spot;
    size_t steps;
    int repeat;
    const char *text;
};

// Step and pass count from 0 here while the text counts from 1, so step 2 reads as "step 3". The
// other fields keep their defaults.
ScheduleSpot Spot(size_t step, int pass, std::optional<int64_t> leftMs)
{
    ScheduleSpot spot;
    spot.step = step;
    spot.pass = pass;
    spot.programLeftMs = leftMs;
    return spot;
}

// clang-format off
const TextCase kTextCases[] = {
    {"Once", Spot(2, 0, 250000), 12, 1, "Program: step 3 of 12, 00:04:10 left"},
    {"PartSecondCountsWhole", Spot(0, 0, 1), 2, 1, "Program: step 1 of 2, 00:00:01 left"},
    {"Hours", Spot(0, 0, 36000000 + 61000), 2, 1, "Program: step 1 of 2, 10:01:01 left"},
    {"Passes", Spot(0, 1, 5000), 2, 3, "Program: step 1 of 2, pass 2 of 3, 00:00:05 left"},
    {"UntilStopped", Spot(1, 4, std::nullopt), 2, 0, "Program: step 2 of 2, pass 5, until stopped"},
};
// clang-format on

class StatusTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(StatusTexts, SayTheStepAndTheTimeLeft)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(RunningText(c.spot, c.steps, c.repeat), c.text);
}

INSTANTIATE_TEST_SUITE_P(, StatusTexts, ::testing::ValuesIn(kTextCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
