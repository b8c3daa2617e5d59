// SPDX-License-Identifier: GPL-3.0-or-later
// Which rows the panel can send: the selected model's limits in the entry check's own words,
// the shortest and the longest duration, the setpoints the output mode leaves to channel 1, and
// what a message quotes of a long cell.

#include "program/StepValidation.h"
#include "control/ControlState.h"

#include <gtest/gtest.h>

namespace {

// The arguments run volts then amps for channel 1, then the same for channel 2, so a value's place
// decides which channel a message names. The default of 1000 ms is the shortest duration accepted
// (999 is refused), so a row that gives no duration is judged on its setpoints alone.
ProgramStep Step(std::optional<double> v1, std::optional<double> i1, std::optional<double> v2,
                 std::optional<double> i2, int64_t ms = 1000)
{
    ProgramStep step;
    step.durationMs = ms;
    step.voltage[0] = v1;
    step.current[0] = i1;
    step.voltage[1] = v2;
    step.current[1] = i2;
    return step;
}

struct RowCase
{
    const char *name;
    int model;
    OutputMode mode;
    ProgramStep step;
    const char *rejection; // empty: the row can be sent
};

// An empty setpoint, which is not the same as 0: the Zero row holds four real values, while
// AllBlank holds none, and both can be sent.
const std::optional<double> kBlank;

// clang-format off
const RowCase kRowCases[] = {
    {"AllBlank", 1, OutputMode::Independent, Step(kBlank, kBlank, kBlank, kBlank), ""},
    {"AtTheLimits", 1, OutputMode::Independent, Step(32, 3.2, 32, 3.2), ""},
    {"Zero", 1, OutputMode::Independent, Step(0, 0, 0, 0), ""},
    {"VoltageBeyond", 1, OutputMode::Independent, Step(33, kBlank, kBlank, kBlank),
     "CH1 33 V is beyond 32 V"},
    {"CurrentBeyondModel1", 1, OutputMode::Independent, Step(kBlank, kBlank, kBlank, 3.5),
     "CH2 3.5 A is beyond 3.2 A"},
    {"CurrentWithinModel3", 3, OutputMode::Independent, Step(kBlank, 3.5, kBlank, 5.09), ""},
    {"CurrentBeyondModel3", 3, OutputMode::Independent, Step(kBlank, 5.1, kBlank, kBlank),
     "CH1 5.1 A is beyond 5.09 A"},
    {"Negative", 1, OutputMode::Independent, Step(kBlank, kBlank, -1, kBlank),
     "CH2 -1 V is below 0 V"},
    {"DurationBelowASecond", 1, OutputMode::Independent, Step(1, kBlank, kBlank, kBlank, 999),
     "Duration below 1 s"},
    {"DurationAWeek", 1, OutputMode::Independent, Step(1, kBlank, kBlank, kBlank, kMaxStepMs), ""},
    {"DurationAboveAWeek", 1, OutputMode::Independent,
     Step(1, kBlank, kBlank, kBlank, kMaxStepMs + 1), "Duration above 7 days"},
    {"ParallelChannel2Voltage", 1, OutputMode::Parallel, Step(5, 1, 5, kBlank),
     "CH2 voltage is not set in parallel mode"},
    {"ParallelChannel2Current", 1, OutputMode::Parallel, Step(5, 1, kBlank, 1),
     "CH2 current is not set in parallel mode"},
    {"ParallelChannel1", 1, OutputMode::Parallel, Step(5, 1, kBlank, kBlank), ""},
    {"SeriesChannel2Voltage", 1, OutputMode::Series, Step(kBlank, kBlank, 5, kBlank),
     "CH2 voltage is not set in series mode"},
    {"SeriesChannel2Current", 1, OutputMode::Series, Step(5, 1, kBlank, 1), ""},
};
// clang-format on

class StepRows : public ::testing::TestWithParam<RowCase>
{
protected:
    // The limits come from the shared ControlState rather than from an argument, so the model must
    // be in place before the test body runs. The same 3.5 A is refused under model 1 (limit 3.2 A)
    // and accepted under model 3 (limit 5.09 A).
    void SetUp() override { ControlState.ModelIndex = static_cast<uint8_t>(GetParam().model); }
    // ControlState outlives the test, so the model set here would otherwise carry over into
    // whichever test runs next.
    void TearDown() override { ControlState.Reset(); }
};

TEST_P(StepRows, RejectsWhatThePanelCannotSend)
{
    // The whole text is compared, so a changed word or number format fails here as well as a
    // changed limit.
    EXPECT_EQ(StepRejection(GetParam().step, GetParam().mode), GetParam().rejection);
}

// With the prefix left empty, a test's name ends in the row's name alone. GoogleTest needs these
// names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, StepRows, ::testing::ValuesIn(kRowCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Fixes model 1 for tests that take no table row, so their limits are 32 V and 3.2 A.
class ProgramRows : public ::testing::Test
{
protected:
    void SetUp() override { ControlState.ModelIndex = 1; }
    void TearDown() override { ControlState.Reset(); }
};

TEST_F(ProgramRows, NamesTheFirstBadRowCountedFromOne)
{
    // Rows 2 and 3 are both bad (40 V above 32 V, 9 A above 3.2 A), so the result also shows that
    // the earlier one is reported.
    const std::vector<ProgramStep> steps = {Step(1, kBlank, kBlank, kBlank),
                                            Step(40, kBlank, kBlank, kBlank),
                                            Step(kBlank, 9, kBlank, kBlank)};
    const auto problem = FirstBadRow(steps, OutputMode::Independent);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->row, 2u);
    EXPECT_EQ(problem->Text(), "Row 2: CH1 40 V is beyond 32 V");
    // The first row alone is good, and a program without a bad row gives an empty result.
    EXPECT_FALSE(FirstBadRow({steps[0]}, OutputMode::Independent));
}

TEST_F(ProgramRows, AnEmptyProgramCannotBeStarted)
{
    // An empty list has no bad row to find, yet it must still give a problem, with a text that
    // names no row.
    const auto problem = FirstBadRow({}, OutputMode::Independent);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->Text(), "The program has no steps");
}

TEST(StepDuration, SecondsBecomeMillisecondsWithoutOverflow)
{
    // Results stay between 0 and one past kMaxStepMs. 604800 s is seven days, 604800000 ms.
    // Anything longer becomes kMaxStepMs + 1, which StepRejection still refuses as above 7 days,
    // and a negative value becomes 0, refused as below 1 s. 1e300 s would not fit an int64_t, so
    // the range has to be settled before the conversion.
    const struct
    {
        double seconds;
        int64_t ms;
    } cases[] = {{1.5, 1500},
                 {0.0004, 0},
                 {604800, kMaxStepMs},
                 {604800.001, kMaxStepMs + 1},
                 {5e15, kMaxStepMs + 1},
                 {1e300, kMaxStepMs + 1},
                 {-1e300, 0},
                 {-2, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(StepMsFromSeconds(c.seconds), c.ms) << c.seconds;
}

TEST(MessageExcerpt, CutsALongTextAtACharacterWithAnEllipsis)
{
    // Forty characters is the longest text left whole. With one more, the first forty stay and the
    // ellipsis is added after them.
    const std::string forty(40, 'x');
    EXPECT_EQ(Excerpt(""), "");
    EXPECT_EQ(Excerpt(forty), forty);
    EXPECT_EQ(Excerpt(forty + "y"), forty + "\u2026");
    EXPECT_EQ(Excerpt(std::string(100000, 'z')), std::string(40, 'z') + "\u2026");
    // Counted in characters, never cut inside one: "é" is two bytes, "€" three.
    std::string accents;
    // Even k adds the three-byte character and odd k the two-byte one, which makes 41 characters
    // in 103 bytes.
    for (int k = 0; k < 41; ++k)
        accents += k % 2 ? "\u00e9" : "\u20ac";
    const std::string cut = Excerpt(accents);
    // The forty characters kept are twenty of each kind, 60 + 40 = 100 bytes. A cut at 40 bytes
    // would give a far shorter text.
    EXPECT_EQ(cut, accents.substr(0, 20 * 3 + 20 * 2) + "\u2026");
}

TEST_F(ProgramRows, TheHeldModeIsTheLastModeCommand)
{
    // The mode is worked out from the last track command held in ControlState, so changing that
    // string is enough to change the answer. The fixture's Reset clears it afterwards.
    ControlState.TrackCommand = "TRACK2";
    EXPECT_EQ(HeldOutputMode(), OutputMode::Parallel);
    ControlState.TrackCommand = "TRACK1";
    EXPECT_EQ(HeldOutputMode(), OutputMode::Series);
    ControlState.TrackCommand = "";
    EXPECT_EQ(HeldOutputMode(), OutputMode::Independent);
}

} // namespace
