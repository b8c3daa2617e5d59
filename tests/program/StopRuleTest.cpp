// SPDX-License-Identifier: GPL-3.0-or-later
// Stop rules on synthetic samples: each kind's reading and crossing, "N samples in a row", a
// missing reading that neither breaks nor extends the run and, missing for longer than the
// rule's window, stops it (or warns), the first rule of several that trips, and the notice.

#include "program/StopRule.h"
#include "tests/support/TimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono;
// Typed as nullopt_t so that one name serves both for a missing reading and for a sample index
// that is not expected.
constexpr std::nullopt_t kMissing = std::nullopt;

// A sample and counts whose channel holds reading where the rule looks for it (for power: volts,
// at 1 A), the other channel holding what would cross any rule.
TSample SampleFor(const TStopRule &rule, std::optional<double> reading, int index, TCounts &counts)
{
    TSample sample;
    // Samples lie 3 s apart on both clocks, so the times copied into a trip tell which sample
    // caused it.
    sample.monotonic = steady_clock::time_point(seconds(100 + 3 * index));
    sample.wall = system_clock::time_point(seconds(1797440645 + 3 * index));
    sample.output = true;
    // A channel other than 1 is treated as channel 2.
    const bool first = rule.channel == 1;
    const auto v = first ? Quantity::VOut1 : Quantity::VOut2;
    const auto i = first ? Quantity::IOut1 : Quantity::IOut2;
    const auto otherV = first ? Quantity::VOut2 : Quantity::VOut1;
    const auto otherI = first ? Quantity::IOut2 : Quantity::IOut1;
    // The other channel gets a value that would cross the rule: -1 for a "below" rule, 1e6 for the
    // rest. A rule that read the wrong channel would trip too early and fail the test.
    sample.values[static_cast<size_t>(otherV)] = rule.kind == RuleKind::VoltageBelow ? -1 : 1e6;
    sample.values[static_cast<size_t>(otherI)] = rule.kind == RuleKind::CurrentBelow ? -1 : 1e6;
    // The same trap for charge and energy: the other channel's counts are far past any limit in
    // the table.
    counts[first ? 1 : 0] = {1e6, 1e6};
    TChannelCount &counted = counts[first ? 0 : 1];
    // Both counts start empty, so a charge rule finds only ampere-hours and an energy rule only
    // watt-hours once the switch has filled one in.
    counted = {};
    switch (rule.kind) {
    case RuleKind::CurrentAbove:
    case RuleKind::CurrentBelow:
        // The voltage stays present when the current is missing, so the gap concerns only the
        // quantity the rule reads.
        sample.values[static_cast<size_t>(v)] = 5.0;
        sample.values[static_cast<size_t>(i)] = reading;
        break;
    case RuleKind::VoltageAbove:
    case RuleKind::VoltageBelow:
        sample.values[static_cast<size_t>(v)] = reading;
        sample.values[static_cast<size_t>(i)] = 0.5;
        break;
    case RuleKind::PowerAbove:
        // At 1 A the watts equal the volts, so the reading can be compared directly. An empty
        // voltage must make the power missing even though the current is known.
        sample.values[static_cast<size_t>(v)] = reading;
        sample.values[static_cast<size_t>(i)] = 1.0;
        break;
    case RuleKind::ChargeReached: counted.ampereHours = reading; break;
    case RuleKind::EnergyReached: counted.wattHours = reading; break;
    // Time on is not part of the sample or the counts. The caller hands it to Feed and RuleReading
    // as a separate argument.
    case RuleKind::TimeOn: break;
    }
    return sample;
}

// Rows here keep a missing stretch no longer than the rule's sample count, since a longer one
// would stop the rule for a different reason. That case has its own table, kMissingCases.
struct RuleCase
{
    const char *name;
    TStopRule rule;
    std::vector<std::optional<double>> readings; // one sample each
    // Counted from 0. For three in a row below 0.1, the readings 0.09, 0.09, 0.2, 0.09, 0.09,
    // 0.098 trip at 5, because 0.2 starts the run again. With a missing reading in place of 0.2
    // the run goes on, and the next 0.09 trips at 3. Empty means no sample may trip.
    std::optional<size_t> tripsAt;               // index of the sample that trips
};

// clang-format off
const RuleCase kRuleCases[] = {
    {"currentAboveTripsOnTheFirstSampleOver", {1, RuleKind::CurrentAbove, 1.0, 1},
     {0.9, 1.0, 1.001}, 2},
    {"currentAboveAtTheLimitIsNoCrossing", {1, RuleKind::CurrentAbove, 1.0, 1},
     {1.0, 1.0, 1.0}, kMissing},
    {"currentBelowOnChannel2", {2, RuleKind::CurrentBelow, 0.1, 1}, {0.2, 0.1, 0.098}, 2},
    {"currentBelowNeedsThreeInARow", {1, RuleKind::CurrentBelow, 0.1, 3},
     {0.09, 0.09, 0.2, 0.09, 0.09, 0.098}, 5},
    {"aMissingReadingKeepsTheRun", {1, RuleKind::CurrentBelow, 0.1, 3},
     {0.09, 0.09, kMissing, 0.09, 0.09}, 3},
    {"aMissingReadingNeverCrosses", {1, RuleKind::CurrentBelow, 0.1, 1},
     {kMissing, 0.2, kMissing, 0.2}, kMissing},
    {"voltageAbove", {1, RuleKind::VoltageAbove, 12.0, 2}, {12.5, 11.0, 12.1, 12.2}, 3},
    {"voltageBelowOnChannel2", {2, RuleKind::VoltageBelow, 3.3, 1}, {3.3, 3.29}, 1},
    {"powerAbove", {1, RuleKind::PowerAbove, 5.0, 1}, {4.0, 5.0, 5.5}, 2},
    {"powerMissingWithItsVoltage", {1, RuleKind::PowerAbove, 5.0, 1}, {kMissing, 6.0}, 1},
    {"chargeReachedAtTheLimit", {1, RuleKind::ChargeReached, 0.5, 1}, {0.2, 0.499, 0.5}, 2},
    {"energyReachedOnChannel2", {2, RuleKind::EnergyReached, 10.0, 2},
     {9.0, 10.5, kMissing, 10.6, 10.7}, 3},
    {"timeOnReached", {1, RuleKind::TimeOn, 60.0, 1}, {30.0, 59.9, 60.0}, 2},
    {"timeOnUnknownNeverTrips", {1, RuleKind::TimeOn, 60.0, 1}, {kMissing, 59.0, kMissing},
     kMissing},
    // A count below one is taken as one.
    {"countBelowOneIsOne", {1, RuleKind::CurrentAbove, 1.0, 0}, {2.0}, 0},
};
// clang-format on

class StopRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(StopRules, TripOnTheSampleThatCompletesTheRun)
{
    const RuleCase &c = GetParam();
    TRuleSet rules;
    // One set is armed once and then fed the whole row, because the run is kept inside it between
    // calls.
    rules.Arm({c.rule});
    std::optional<size_t> tripped;
    for (size_t k = 0; k < c.readings.size(); ++k) {
        TCounts counts;
        const TSample sample = SampleFor(c.rule, c.readings[k], static_cast<int>(k), counts);
        // For a time rule the table's readings are the seconds on. Other kinds get a fixed 12 s,
        // which must have no effect on them.
        const std::optional<double> secondsOn =
            c.rule.kind == RuleKind::TimeOn ? c.readings[k] : std::optional<double>(12.0);
        // Checks the reading apart from the counting, including that a missing one comes back
        // empty and not as 0, which would cross a "below" rule.
        EXPECT_EQ(RuleReading(c.rule, sample, counts, secondsOn), c.readings[k]) << "sample " << k;
        if (const auto trip = rules.Feed(sample, counts, secondsOn)) {
            // Feeding goes on after a trip, so a rule that stayed tripped would be caught. In the
            // missing-reading row the trip at 3 is followed by one more 0.09, which is only the
            // first of a new run of three.
            ASSERT_FALSE(tripped) << "a second trip at sample " << k;
            tripped = k;
            EXPECT_EQ(trip->rule, c.rule);
            // Relies on a trip in this table coming from a sample that has a reading, so the
            // optional holds a value here.
            EXPECT_EQ(trip->reading, *c.readings[k]);
            EXPECT_EQ(trip->monotonic, sample.monotonic);
            EXPECT_EQ(trip->wall, sample.wall);
        }
    }
    EXPECT_EQ(tripped, c.tripsAt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StopRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A reading missing for longer than the rule's window (samples in a row without it) stops the
// rule, or only warns when it is set to, once in each such stretch.
struct MissingCase
{
    const char *name;
    TStopRule rule;
    std::vector<std::optional<double>> readings; // one sample each
    // The stretch must be longer than the count, not equal to it. For a count of 3 with samples 1
    // to 4 missing, sample 3 is the third in a row and is tolerated, and sample 4 stops the rule.
    std::optional<size_t> stopsAt;
    // One entry for each stretch that grows too long. For a count of 2 with samples 0 to 3
    // missing, the warning comes at 2 and sample 3 is silent. A reading at 4 ends the stretch, and
    // samples 5 to 7 bring the next warning at 7.
    std::vector<size_t> warnsAt;
    // One more than the rule's count, since the first sample beyond the window is the one that
    // reports. It is 0 in a row that expects neither a stop nor a warning.
    int missingFor; // in the stop or the first warning
};

// The rows that leave this setting out expect a stop, so stopping is the default and a warning
// must be asked for.
constexpr MissingReading kWarn = MissingReading::Warn;

// clang-format off
const MissingCase kMissingCases[] = {
    {"missingForTheWindowIsNoStop", {1, RuleKind::CurrentAbove, 1.0, 3},
     {0.5, kMissing, kMissing, kMissing, 0.5}, kMissing, {}, 0},
    {"missingForLongerThanTheWindowStops", {1, RuleKind::CurrentAbove, 1.0, 3},
     {0.5, kMissing, kMissing, kMissing, kMissing}, 4, {}, 4},
    {"oneSampleRuleStopsOnTheSecondMissing", {2, RuleKind::VoltageBelow, 3.0, 1},
     {kMissing, kMissing}, 1, {}, 2},
    {"aReadingBetweenStartsTheStretchAgain", {1, RuleKind::CurrentAbove, 1.0, 2},
     {kMissing, kMissing, 0.5, kMissing, kMissing, 0.5, kMissing, kMissing, kMissing}, 8, {}, 3},
    {"powerMissingStops", {1, RuleKind::PowerAbove, 5.0, 1},
     {kMissing, kMissing}, 1, {}, 2},
    {"warnsOnceEachStretch", {1, RuleKind::CurrentAbove, 1.0, 2, kWarn},
     {kMissing, kMissing, kMissing, kMissing, 0.5, kMissing, kMissing, kMissing}, kMissing,
     {2, 7}, 3},
    {"warnedRuleStillTripsOnItsReadings", {1, RuleKind::CurrentAbove, 1.0, 2, kWarn},
     {kMissing, kMissing, kMissing, 1.5, kMissing, 1.5}, 5, {2}, 3},
};
// clang-format on

class MissingReadings : public ::testing::TestWithParam<MissingCase>
{
};

TEST_P(MissingReadings, StopOrWarnOnceMissingForLongerThanTheWindow)
{
    const MissingCase &c = GetParam();
    TRuleSet rules;
    rules.Arm({c.rule});
    std::optional<size_t> stopped;
    std::vector<size_t> warned;
    std::optional<int> firstMissingFor;
    for (size_t k = 0; k < c.readings.size(); ++k) {
        TCounts counts;
        const TSample sample = SampleFor(c.rule, c.readings[k], static_cast<int>(k), counts);
        // Made anew for each sample, so that a warning is put down to the sample that raised it.
        std::vector<TTrip> warnings;
        // Warnings come back through the list and a stop through the return value, so a warning
        // must leave the return value empty. The time on is a constant because no row in this
        // table has a time rule.
        const auto trip = rules.Feed(sample, counts, 12.0, &warnings);
        for (const TTrip &warning : warnings) {
            warned.push_back(k);
            EXPECT_TRUE(IsWarning(warning));
            EXPECT_EQ(warning.rule, c.rule);
            EXPECT_EQ(warning.wall, sample.wall);
            // Only the first report is kept, whether warning or stop. In the row that warns at 2
            // and later trips on a reading, the trip must not replace the warning's count of 3.
            if (!firstMissingFor)
                firstMissingFor = warning.missingFor;
        }
        if (trip) {
            ASSERT_FALSE(stopped) << "a second stop at sample " << k;
            stopped = k;
            EXPECT_FALSE(IsWarning(*trip));
            EXPECT_EQ(trip->rule, c.rule);
            if (!firstMissingFor)
                firstMissingFor = trip->missingFor;
        }
    }
    EXPECT_EQ(stopped, c.stopsAt);
    EXPECT_EQ(warned, c.warnsAt);
    EXPECT_EQ(firstMissingFor.value_or(0), c.missingFor);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MissingReadings, ::testing::ValuesIn(kMissingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TSample Currents(double i1, double i2, int index)
{
    // Only the two currents and the monotonic time are filled in, which is enough for the current
    // rules these tests arm.
    TSample sample;
    sample.monotonic = steady_clock::time_point(seconds(3 * index));
    sample.values[static_cast<size_t>(Quantity::IOut1)] = i1;
    sample.values[static_cast<size_t>(Quantity::IOut2)] = i2;
    return sample;
}

TEST(StopRuleSet, TheFirstRuleInTheListTripsAndEveryRunStartsAfresh)
{
    const TStopRule over{1, RuleKind::CurrentAbove, 1.0, 2};
    const TStopRule under{2, RuleKind::CurrentBelow, 0.5, 2};
    TRuleSet rules;
    // The order matters: both rules complete their run of two on the same sample, and the one
    // listed first is reported.
    rules.Arm({over, under});
    // The counts and the time on are left empty, as current rules read neither.
    EXPECT_FALSE(rules.Feed(Currents(2.0, 0.1, 0), {}, {}));
    const auto trip = rules.Feed(Currents(2.0, 0.1, 1), {}, {});
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->rule, over);
    // Both runs start again: one more crossing sample is not enough for either.
    EXPECT_FALSE(rules.Feed(Currents(2.0, 0.1, 2), {}, {}));
    // Channel 1 falls to 0 A and breaks the run of the "above" rule, while channel 2 at 0.1 A
    // completes the second run of the other. This shows that the earlier trip cleared the runs
    // without disarming the rules.
    const auto next = rules.Feed(Currents(0.0, 0.1, 3), {}, {});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->rule, under);
}

TEST(StopRuleSet, ArmingAgainOrRestartingForgetsTheRuns)
{
    const TStopRule rule{1, RuleKind::CurrentAbove, 1.0, 2};
    TRuleSet rules;
    rules.Arm({rule});
    EXPECT_FALSE(rules.Feed(Currents(2.0, 0, 0), {}, {}));
    // The rule stays armed but its run of one is dropped, so the next crossing sample counts as
    // the first again.
    rules.RestartRuns();
    EXPECT_FALSE(rules.Feed(Currents(2.0, 0, 1), {}, {}));
    // Arming the same rule again drops the run too. The two feeds that follow are then samples one
    // and two, and the second trips.
    rules.Arm({rule});
    EXPECT_FALSE(rules.Feed(Currents(2.0, 0, 2), {}, {}));
    EXPECT_TRUE(rules.Feed(Currents(2.0, 0, 3), {}, {}));
    rules.DisarmAll();
    EXPECT_FALSE(rules.Any());
    // Two crossing samples are fed because the trip before had already started the run afresh: a
    // single one would give no trip even if the rule were still armed.
    EXPECT_FALSE(rules.Feed(Currents(2.0, 0, 4), {}, {}));
    EXPECT_FALSE(rules.Feed(Currents(2.0, 0, 5), {}, {}));
}

TEST(StopRuleNotice, NamesTheRuleTheChannelTheReadingAndTheLocalTime)
{
    // Notices show local time, so the zone is fixed to make the text the same on any machine.
    // December is outside summer time, one hour ahead of UTC: 13:03:22.700 is shown as 14:03:22,
    // with the fraction dropped.
    const TimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2026-12-16 13:03:22.700 UTC.
    const auto wall = system_clock::time_point(milliseconds(1797426202700LL));
    const struct
    {
        TStopRule rule;
        // Kept with more digits than the notice shows. 2.0004 A is above a limit of 2 A but is
        // printed as 2.000, so a notice can show equal numbers. Seconds are rounded to whole ones,
        // 3601.6 to 3602.
        double reading;
        const char *text;
    } cases[] = {
        {{1, RuleKind::CurrentBelow, 0.1, 3},
         0.098,
         "Stopped: CH1 current 0.098 A below 0.100 A for 3 samples, 14:03:22"},
        {{2, RuleKind::CurrentAbove, 2.0, 1},
         2.0004,
         "Stopped: CH2 current 2.000 A above 2.000 A for 1 sample, 14:03:22"},
        {{1, RuleKind::VoltageAbove, 12, 2},
         12.5,
         "Stopped: CH1 voltage 12.500 V above "
         "12.000 V for 2 samples, 14:03:22"},
        {{2, RuleKind::VoltageBelow, 3.3, 1},
         3.1,
         "Stopped: CH2 voltage 3.100 V below 3.300 V for 1 sample, 14:03:22"},
        {{1, RuleKind::PowerAbove, 5, 1},
         5.25,
         "Stopped: CH1 power 5.250 W above 5.000 W for 1 sample, 14:03:22"},
        {{1, RuleKind::ChargeReached, 1.5, 1},
         1.5012,
         "Stopped: CH1 charge 1.501 Ah reached 1.500 Ah for 1 sample, 14:03:22"},
        {{2, RuleKind::EnergyReached, 10, 1},
         10.02,
         "Stopped: CH2 energy 10.020 Wh reached 10.000 Wh for 1 sample, 14:03:22"},
        {{1, RuleKind::TimeOn, 3600, 1},
         3601.6,
         "Stopped: CH1 time on 3602 s reached 3600 s for 1 sample, 14:03:22"},
    };
    // Without a fifth value the trip counts as one on a reading, and the text gives the reading,
    // the limit and the number of samples in the run.
    for (const auto &c : cases)
        EXPECT_EQ(TripText(TTrip{c.rule, c.reading, wall, {}}), c.text);

    // A reading missing for longer than the window: the rule, how long, stopped or warned.
    TStopRule over{1, RuleKind::CurrentAbove, 1, 3};
    // The 4 is how many samples went without a reading, one past the window of 3. It selects the
    // other wording, in which the reading of 0 does not appear.
    EXPECT_EQ(TripText(TTrip{over, 0, wall, {}, 4}),
              "Stopped: CH1 current above 1.000 A: no reading for 4 samples, 14:03:22");
    // The same trip now starts with "Warning" instead of "Stopped". The rule's own setting decides
    // this, and the rest of the text is unchanged.
    over.onMissing = MissingReading::Warn;
    EXPECT_EQ(TripText(TTrip{over, 0, wall, {}, 4}),
              "Warning: CH1 current above 1.000 A: no reading for 4 samples, 14:03:22");
}

// What the trend window's marks and the rules panel show of a rule: its condition and unit.
TEST(StopRuleNotice, TheRuleAloneNamesTheChannelTheConditionAndTheUnit)
{
    const struct
    {
        // The sample count is left out of this text: the first row asks for 3 samples and its text
        // does not say so.
        TStopRule rule;
        const char *unit;
        const char *text;
    } cases[] = {
        {{1, RuleKind::CurrentAbove, 2, 3}, "A", "CH1 current above 2.000 A"},
        {{2, RuleKind::CurrentBelow, 0.1, 1}, "A", "CH2 current below 0.100 A"},
        {{1, RuleKind::VoltageAbove, 12.25, 1}, "V", "CH1 voltage above 12.250 V"},
        {{2, RuleKind::VoltageBelow, 3.3, 2}, "V", "CH2 voltage below 3.300 V"},
        {{1, RuleKind::PowerAbove, 5, 1}, "W", "CH1 power above 5.000 W"},
        {{2, RuleKind::ChargeReached, 1.5, 1}, "Ah", "CH2 charge reached 1.500 Ah"},
        {{1, RuleKind::EnergyReached, 10, 1}, "Wh", "CH1 energy reached 10.000 Wh"},
        {{2, RuleKind::TimeOn, 60, 1}, "s", "CH2 time on reached 60 s"},
    };
    for (const auto &c : cases) {
        // The unit is a C string, so its characters are compared and not its address.
        EXPECT_STREQ(RuleUnit(c.rule.kind), c.unit) << c.text;
        EXPECT_EQ(RuleText(c.rule), c.text);
    }
}

} // namespace
