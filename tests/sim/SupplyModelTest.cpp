// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SupplyModel.h"
#include "sim/StatusText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace psusim {
namespace {

using Kind = SupplyModel::Response::Kind;

// Checks the supply's command language and electrical model directly, with no pty or timing. A
// table of cases runs through one parameterised test: each case feeds its earlier lines to a new
// SupplyModel, then checks the kind and text of the answer to one command. Separate tests cover
// what a single command line cannot show, namely the layout of the status text, loads, noise and
// whole states set from outside. Models are not shared between tests, so a case depends only on
// its own earlier lines.
struct CommandCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    std::vector<std::string> before; // sent first, answers ignored
    std::string command;
    Kind kind;
    std::string reply; // for Kind::Reply
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of CommandCase.
// Without it, a failure would print the row as raw bytes.
void PrintTo(const CommandCase &row, std::ostream *out)
{
    *out << row.name;
}

// Empty because it only ties the row type to the test; the model is made in the test body.
class SupplyModelCommands : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(SupplyModelCommands, AnswersAsTheSupplyWould)
{
    const CommandCase &row = GetParam();
    SupplyModel model;
    for (const std::string &line : row.before)
        model.Handle(line);
    const SupplyModel::Response response = model.Handle(row.command);
    EXPECT_EQ(response.kind, row.kind) << "command " << row.command;
    // Accepted and refused commands must carry an empty text, so a stray answer fails even when
    // the kind is right.
    EXPECT_EQ(response.text, row.kind == Kind::Reply ? row.reply : "") << "command " << row.command;
}

// Numbers are rounded to thousandths and then clamped to 32 V and 5.1 A: 1.2345 A becomes 1.235,
// and 40 V becomes 32.000. Measurements use a 10 ohm load. 5 V wants 0.5 A, under the 1 A limit,
// so the voltage holds; 20 V wants 2 A, so the current stays at 1.000 A and the voltage falls to
// 10.000 V. Refusals are tested in pairs, once for the answer and once through a later query that
// must show the old setpoint. In series mode channel 2 follows the voltage of channel 1, in
// parallel mode its current.
const CommandCase kCommandCases[] = {
    {"Identity", {}, "*IDN?", Kind::Reply, "PSUSIM,DUAL-30V,V1.0"},
    {"VoltageSetpointStartsAtZero", {}, "VSET1?", Kind::Reply, "0.000"},
    {"CurrentSetpointStartsAtZero", {}, "ISET2?", Kind::Reply, "0.000"},
    {"SetCommandGetsNoReply", {}, "VSET1:12.", Kind::Accepted, ""},
    {"IntegerWithTrailingPoint", {"VSET1:12."}, "VSET1?", Kind::Reply, "12.000"},
    {"TwoDecimals", {"VSET1:5.25"}, "VSET1?", Kind::Reply, "5.250"},
    {"SmallestCurrentStep", {"ISET1:0.001"}, "ISET1?", Kind::Reply, "0.001"},
    {"LeadingPoint", {"VSET2:.5"}, "VSET2?", Kind::Reply, "0.500"},
    {"ChannelTwoCurrent", {"ISET2:2.75"}, "ISET2?", Kind::Reply, "2.750"},
    {"FourthDecimalRoundsHalfUp", {"ISET2:1.2345"}, "ISET2?", Kind::Reply, "1.235"},
    {"FourthDecimalBelowHalfRoundsDown", {"ISET2:1.2344"}, "ISET2?", Kind::Reply, "1.234"},
    {"ChannelsAreSeparate", {"VSET1:7"}, "VSET2?", Kind::Reply, "0.000"},
    {"VoltageClampsAt32", {"VSET1:40"}, "VSET1?", Kind::Reply, "32.000"},
    {"VoltageAtTheLimitStays", {"VSET2:32.000"}, "VSET2?", Kind::Reply, "32.000"},
    {"CurrentClampsAt5Point1", {"ISET1:9"}, "ISET1?", Kind::Reply, "5.100"},
    {"HugeNumberSaturatesIntoTheClamp",
     {"VSET1:999999999999999999999999999"},
     "VSET1?",
     Kind::Reply,
     "32.000"},
    {"MalformedLettersRefused", {"VSET1:3"}, "VSET1:abc", Kind::Refused, ""},
    {"MalformedLettersKeepSetpoint", {"VSET1:3", "VSET1:abc"}, "VSET1?", Kind::Reply, "3.000"},
    {"EmptyNumberKeepsSetpoint", {"VSET1:3", "VSET1:"}, "VSET1?", Kind::Reply, "3.000"},
    {"TwoPointsKeepSetpoint", {"VSET1:3", "VSET1:1.2.3"}, "VSET1?", Kind::Reply, "3.000"},
    {"CommaDecimalKeepsSetpoint", {"VSET1:3", "VSET1:1,5"}, "VSET1?", Kind::Reply, "3.000"},
    {"NegativeKeepsSetpoint", {"VSET1:3", "VSET1:-1"}, "VSET1?", Kind::Reply, "3.000"},
    {"ExponentKeepsSetpoint", {"VSET1:3", "VSET1:1e1"}, "VSET1?", Kind::Reply, "3.000"},
    {"BlankKeepsSetpoint", {"VSET1:3", "VSET1: 5"}, "VSET1?", Kind::Reply, "3.000"},
    {"LonePointKeepsSetpoint", {"VSET1:3", "VSET1:."}, "VSET1?", Kind::Reply, "3.000"},
    {"MalformedCurrentKeepsSetpoint", {"ISET2:1", "ISET2:x1"}, "ISET2?", Kind::Reply, "1.000"},
    {"ChannelThreeRefused", {}, "VSET3:1", Kind::Refused, ""},
    {"MissingColonRefused", {}, "VSET1=5", Kind::Refused, ""},
    {"StatusStartsIndependentOff", {}, "STATUS?", Kind::Reply, "TRK:0,1 OUT=0"},
    {"StatusOutputOn", {"OUT1"}, "STATUS?", Kind::Reply, "TRK:0,1 OUT=1"},
    {"StatusOutputOffAgain", {"OUT1", "OUT0"}, "STATUS?", Kind::Reply, "TRK:0,1 OUT=0"},
    {"StatusSeries", {"TRACK1"}, "STATUS?", Kind::Reply, "TRK:1,1 OUT=0"},
    {"StatusParallel", {"TRACK2", "OUT1"}, "STATUS?", Kind::Reply, "TRK:1,0 OUT=1"},
    {"StatusIndependentAgain", {"TRACK2", "TRACK0"}, "STATUS?", Kind::Reply, "TRK:0,1 OUT=0"},
    {"OutputCommandGetsNoReply", {}, "OUT1", Kind::Accepted, ""},
    {"ModeCommandGetsNoReply", {}, "TRACK1", Kind::Accepted, ""},
    {"SeriesCopiesVoltageOnSwitch",
     {"VSET1:3", "VSET2:7", "TRACK1"},
     "VSET2?",
     Kind::Reply,
     "3.000"},
    {"SeriesVoltageFollowsChannelOne", {"TRACK1", "VSET1:12"}, "VSET2?", Kind::Reply, "12.000"},
    {"SeriesIgnoresChannelTwoVoltage", {"TRACK1", "VSET2:9"}, "VSET2?", Kind::Reply, "0.000"},
    {"SeriesKeepsChannelTwoCurrent", {"TRACK1", "ISET2:2"}, "ISET2?", Kind::Reply, "2.000"},
    {"SeriesLeavesChannelOneCurrentAlone", {"TRACK1", "ISET1:1"}, "ISET2?", Kind::Reply, "0.000"},
    {"ParallelCurrentFollowsChannelOne", {"TRACK2", "ISET1:2"}, "ISET2?", Kind::Reply, "2.000"},
    {"ParallelIgnoresChannelTwoCurrent", {"TRACK2", "ISET2:3"}, "ISET2?", Kind::Reply, "0.000"},
    {"IndependentAgainFreesChannelTwo",
     {"TRACK1", "TRACK0", "VSET2:4"},
     "VSET2?",
     Kind::Reply,
     "4.000"},
    {"RecallDefaultSlotVoltage", {"RCL2"}, "VSET1?", Kind::Reply, "2.000"},
    {"RecallDefaultSlotCurrent", {"RCL3"}, "ISET2?", Kind::Reply, "0.600"},
    {"SaveThenRecallChannelOne",
     {"VSET1:7", "ISET1:0.7", "SAV1", "VSET1:1", "RCL1"},
     "VSET1?",
     Kind::Reply,
     "7.000"},
    {"SaveThenRecallChannelTwo",
     {"ISET2:1.25", "SAV4", "ISET2:0", "RCL4"},
     "ISET2?",
     Kind::Reply,
     "1.250"},
    {"SaveGetsNoReply", {}, "SAV2", Kind::Accepted, ""},
    {"RecallInSeriesKeepsTracking", {"TRACK1", "RCL1"}, "VSET2?", Kind::Reply, "1.000"},
    {"SlotFiveRefused", {}, "SAV5", Kind::Refused, ""},
    {"SlotZeroRefused", {}, "RCL0", Kind::Refused, ""},
    {"SlotMissingRefused", {}, "SAV", Kind::Refused, ""},
    {"SlotTwoDigitsRefused", {}, "RCL12", Kind::Refused, ""},
    {"RefusedRecallChangesNothing", {"VSET1:5", "RCL0"}, "VSET1?", Kind::Reply, "5.000"},
    {"ConstantVoltageVoltage", {"VSET1:5", "ISET1:1", "OUT1"}, "VOUT1?", Kind::Reply, "5.000"},
    {"ConstantVoltageCurrent", {"VSET1:5", "ISET1:1", "OUT1"}, "IOUT1?", Kind::Reply, "0.500"},
    {"ConstantCurrentCurrent", {"VSET1:20", "ISET1:1", "OUT1"}, "IOUT1?", Kind::Reply, "1.000"},
    {"ConstantCurrentVoltage", {"VSET1:20", "ISET1:1", "OUT1"}, "VOUT1?", Kind::Reply, "10.000"},
    {"ChannelTwoMeasured", {"VSET2:3", "ISET2:2", "OUT1"}, "IOUT2?", Kind::Reply, "0.300"},
    {"ChannelTwoMeasuredVoltage", {"VSET2:3", "ISET2:2", "OUT1"}, "VOUT2?", Kind::Reply, "3.000"},
    {"OutputOffMeasuresZeroVolts", {"VSET1:5", "ISET1:1"}, "VOUT1?", Kind::Reply, "0.000"},
    {"OutputOffMeasuresZeroAmps",
     {"VSET1:5", "ISET1:1", "OUT1", "OUT0"},
     "IOUT1?",
     Kind::Reply,
     "0.000"},
    {"LowerCaseRefused", {}, "*idn?", Kind::Refused, ""},
    {"EmptyLineRefused", {}, "", Kind::Refused, ""},
    {"TrailingGarbageRefused", {}, "VSET1?x", Kind::Refused, ""},
    {"OutputTwoRefused", {}, "OUT2", Kind::Refused, ""},
    {"TrackThreeRefused", {}, "TRACK3", Kind::Refused, ""},
    {"StatusWithoutQuestionMarkRefused", {}, "STATUS", Kind::Refused, ""},
    {"UnknownQueryRefused", {}, "PSET1?", Kind::Refused, ""},
};

// The lambda names each test after its row, so a failure points to a case by name and not by
// index.
INSTANTIATE_TEST_SUITE_P(Vocabulary, SupplyModelCommands, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase> &info) {
                             return std::string(info.param.name);
                         });

// A reader of the status text picks out characters by position: in TRK:1,0 OUT=1 the mode digits
// are at 4 and 6 and the output digit at 12. Moving any of them breaks such a reader even if the
// text still looks right.
TEST(SupplyModelStatus, ModeCodeAndOutputSitAtTheirOffsets)
{
    const struct
    {
        OutputMode mode;
        bool on;
        std::string code;
    } rows[] = {
        {OutputMode::Independent, false, "01"},
        {OutputMode::Parallel, true, "10"},
        {OutputMode::Series, true, "11"},
    };
    for (const auto &row : rows) {
        const std::string text = StatusText(row.mode, row.on);
        // Stops the test before the indexing below would run past the end of a short text.
        ASSERT_GE(text.size(), 13u);
        // The empty string in front makes this string concatenation; two chars added by themselves
        // would give an int.
        EXPECT_EQ(std::string() + text[4] + text[6], row.code);
        EXPECT_EQ(text[12], row.on ? '1' : '0');
    }
}

// Each faulty text must be wrong in one place alone, so that a test using it knows which check
// rejected it. The bad mode keeps the length and the output digit, the bad output keeps the first
// 12 characters, and the short one ends before the mode digits.
TEST(SupplyModelStatus, FaultyVariantsBreakExactlyTheirPart)
{
    const std::string badMode = StatusTextBadMode(true);
    EXPECT_EQ(badMode, "TRK:x,? OUT=1");
    const std::string badOutput = StatusTextBadOutput(OutputMode::Series);
    EXPECT_EQ(badOutput.substr(0, 12), StatusText(OutputMode::Series, true).substr(0, 12));
    EXPECT_EQ(badOutput[12], 'x');
    EXPECT_EQ(StatusTextShort(), "TRK");
}

TEST(SupplyModelLoad, SetLoadChangesTheMeasuredCurrent)
{
    SupplyModel model;
    for (const char *line : {"VSET1:6", "ISET1:5", "OUT1"})
        model.Handle(line);
    // 6 V over 3 ohms is 2 A, under the 5 A limit. Channel 2 keeps its zero setpoints, so it reads
    // 0.000 although the output is on.
    ASSERT_TRUE(model.SetLoad(1, 3.0));
    EXPECT_EQ(model.Handle("IOUT1?").text, "2.000");
    EXPECT_EQ(model.Handle("IOUT2?").text, "0.000");
}

TEST(SupplyModelLoad, OpenCircuitReadsFullVoltageAndNoCurrent)
{
    SupplyModel model;
    for (const char *line : {"VSET2:9", "ISET2:1", "OUT1"})
        model.Handle(line);
    // Infinity stands for nothing connected. The current is 9 divided by infinity, so 0, but a
    // voltage worked out as current times load would be 0 times infinity, which is NaN. The
    // reading must be the setpoint instead.
    ASSERT_TRUE(model.SetLoad(2, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(model.Handle("VOUT2?").text, "9.000");
    EXPECT_EQ(model.Handle("IOUT2?").text, "0.000");
}

TEST(SupplyModelLoad, RefusesNonPositiveLoadsAndBadChannels)
{
    SupplyModel model;
    EXPECT_FALSE(model.SetLoad(1, 0.0));
    EXPECT_FALSE(model.SetLoad(1, -5.0));
    // NaN compares false with any number, so a check for loads at or below zero would not catch
    // it; it needs a refusal of its own.
    EXPECT_FALSE(model.SetLoad(1, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(model.SetLoad(3, 10.0));
    // Refused calls must leave the load as it was, not half changed.
    EXPECT_EQ(model.Load(1), SupplyModel::kDefaultLoadOhms);
}

TEST(SupplyModelNoise, SameSeedGivesSameReadingsWithinTheSpread)
{
    // Builds a new model for each call, so two runs with one seed start from the same state and
    // differ only if the noise does.
    const auto readings = [](std::uint32_t seed) {
        SupplyModel model;
        for (const char *line : {"VSET1:5", "ISET1:1", "OUT1"})
            model.Handle(line);
        model.EnableNoise(seed);
        std::vector<std::string> texts;
        // Even readings are volts and odd ones amps; the checks below rely on this order.
        for (int i = 0; i < 20; ++i)
            texts.push_back(model.Handle(i % 2 ? "IOUT1?" : "VOUT1?").text);
        return texts;
    };
    const std::vector<std::string> first = readings(7);
    EXPECT_EQ(first, readings(7));
    // The seeds are fixed, so this comparison gives the same result on each run and cannot fail by
    // chance.
    EXPECT_NE(first, readings(8));
    bool differsFromClean = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const double value = std::stod(first[i]);
        const double clean = i % 2 ? 0.5 : 5.0;
        // The spread is 5 mV for volts and 2 mA for amps. The 1e-9 covers binary rounding, as
        // 5.005 minus 5.0 is not exactly 0.005.
        EXPECT_NEAR(value, clean, i % 2 ? 0.002 + 1e-9 : 0.005 + 1e-9) << first[i];
        // Noise that was always zero would pass the checks above, so at least one reading has to
        // differ from the clean text.
        differsFromClean = differsFromClean || first[i] != (i % 2 ? "0.500" : "5.000");
    }
    EXPECT_TRUE(differsFromClean);
}

// No OUT1 is sent, so the 5 V setpoint must not show. Noise added after the output check would
// turn some of these readings into something other than 0.000.
TEST(SupplyModelNoise, OutputOffStaysExactlyZero)
{
    SupplyModel model;
    model.Handle("VSET1:5");
    model.EnableNoise(3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(model.Handle("VOUT1?").text, "0.000");
}

// A state set from outside passes the same limits as typed commands, at both ends: 40000 becomes
// 32000, 9000 becomes 5100 and -5 becomes 0. Tracking is not applied, so channel 2 keeps its own
// 1000 mA in parallel mode.
TEST(SupplyModelState, SetStateClampsSetpoints)
{
    SupplyModel model;
    SupplyState state;
    state.channels[0] = {40000, 9000};
    state.channels[1] = {-5, 1000};
    state.mode = OutputMode::Parallel;
    model.SetState(state);
    EXPECT_EQ(model.State().channels[0], (ChannelSetpoints{32000, 5100}));
    EXPECT_EQ(model.State().channels[1], (ChannelSetpoints{0, 1000}));
    EXPECT_EQ(model.Handle("STATUS?").text, "TRK:1,0 OUT=0");
}

TEST(SupplyModelState, DefaultSlotsDifferSoRecallIsVisible)
{
    const SupplyState state;
    for (int a = 0; a < SupplyState::kMemorySlots; ++a) {
        // Starting at a + 1 compares each pair once and never a slot with itself.
        for (int b = a + 1; b < SupplyState::kMemorySlots; ++b)
            EXPECT_NE(state.memory[a][0], state.memory[b][0]);
        // Slots must also differ from the starting setpoints, or a recall on a fresh supply would
        // change nothing that a query could see.
        EXPECT_NE(state.memory[a][0], state.channels[0]);
    }
}

} // namespace
} // namespace psusim
