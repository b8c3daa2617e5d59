// SPDX-License-Identifier: GPL-3.0-or-later
// The model profiles: stepping, rounding and zero texts per model, long spinner runs checked
// digit for digit, and model selection with its captions.

#include "tests/control/ControlFixture.h"
#include "tests/support/WindowHandlers.h"

#include <cmath>

namespace {

// Checks the three model profiles from the bare numbers up to the clicks and captions a user sees.
// Table rows first pin down stepping, rounding and zero texts through routines that depend on
// ControlState.ModelIndex, so each of those tests sets the index before calling them. The spinner
// runs then click a setpoint through its whole range and compare the field text and the bytes sent
// with decimals built from integers. The last tests cover switching models and the start-up
// captions. Models count from 1, so arrays here are read at k - 1.
const char *const kCaptions[] = {"1mV,1mA,0~30Vx2,0~3Ax2", "100mV,10mA,0~30Vx2,0~3Ax2",
                                 "100mV,10mA,0~30Vx2,0~5Ax2"};
const char *const kProductTitle = "Multi-Output Programmable Linear DC power supply";

class Models : public ControlFixture
{
};

// Needs no fixture, because ModelProfileFor takes the model number as an argument and the test
// leaves ControlState alone. The doubles are compared exactly, so the profiles must hold the same
// literals as the table.
TEST(ModelTable, HoldsStepDecimalsZeroTextAndCurrentLimit)
{
    struct Expected
    {
        double step;
        int decimals;
        const char *zero;
        double limit;
    };
    const Expected expected[] = {
        {0.001, 3, "0.000", 3.2}, {0.01, 2, "0.00", 3.2}, {0.01, 2, "0.00", 5.09}};
    for (int k = 1; k <= 3; ++k) {
        const ModelProfile &model = ModelProfileFor(k);
        EXPECT_STREQ(model.caption, kCaptions[k - 1]);
        EXPECT_EQ(model.step, expected[k - 1].step);
        EXPECT_EQ(model.decimals, expected[k - 1].decimals);
        EXPECT_STREQ(model.zeroText, expected[k - 1].zero);
        EXPECT_EQ(model.currentLimit, expected[k - 1].limit);
    }
    // One voltage limit serves all three models, while the current limit belongs to the profile.
    EXPECT_EQ(kVoltageLimit, 32.0);
}

enum class Op { Up, Down, Format };

struct NumericRow
{
    const char *name;
    int model;
    Op op;
    double value;
    const char *text;
    // What the caller's variable holds after the call. Up and Down change it by one step; for
    // Format it equals the input, so 0.125 shown as "0.13" stays 0.125.
    double valueAfter;
};

// clang-format off
const NumericRow kNumericRows[] = {
    {"m1UpAddsOneMillivolt", 1, Op::Up, 1.234, "1.235", 1.235},
    {"m1UpReachesTheVoltageLimit", 1, Op::Up, 31.999, "32.000", 32.0},
    {"m2UpCarriesIntoTheTenth", 2, Op::Up, 3.19, "3.20", 3.20},
    {"m3UpCarriesPastTheCurrentLimit", 3, Op::Up, 5.09, "5.10", 5.10},
    {"m2UpFromZero", 2, Op::Up, 0, "0.01", 0.01},
    {"m1DownSubtractsOneStep", 1, Op::Down, 0.002, "0.001", 0.001},
    {"m1DownFromOneStepGivesZero", 1, Op::Down, 0.001, "0.000", 0.0},
    {"m2DownFromOneStepGivesZero", 2, Op::Down, 0.01, "0.00", 0.0},
    {"m3DownBorrowsFromTheUnit", 3, Op::Down, 1.0, "0.99", 0.99},
    {"m1FormatsThreeDecimals", 1, Op::Format, 5, "5.000", 5},
    {"m2FormatsTwoDecimals", 2, Op::Format, 5, "5.00", 5},
    {"m2HalfRoundsAwayFromZero", 2, Op::Format, 0.125, "0.13", 0.125},
    {"m1HalfRoundsAwayFromZero", 1, Op::Format, 0.0625, "0.063", 0.0625},
    {"m2DecimalHalfBelowInBinaryStillRoundsUp", 2, Op::Format, 1.005, "1.01", 1.005},
    {"m3DecimalHalfBelowInBinaryStillRoundsUp", 3, Op::Format, 2.675, "2.68", 2.675},
    {"m1SmallestHalfRoundsUp", 1, Op::Format, 0.0005, "0.001", 0.0005},
    {"m1BelowHalfRoundsDown", 1, Op::Format, 0.00049, "0.000", 0.00049},
    {"m2RoundingCarriesIntoTheUnits", 2, Op::Format, 9.999, "10.00", 9.999},
    {"m2NegativeHalfRoundsAwayFromZero", 2, Op::Format, -0.125, "-0.13", -0.125},
    {"m1TinyValueIsZero", 1, Op::Format, 1e-7, "0.000", 1e-7},
    {"m1VoltageLimit", 1, Op::Format, 32, "32.000", 32},
};
// clang-format on

class ModelNumbers : public Models, public ::testing::WithParamInterface<NumericRow>
{
};

// StepUp and StepDown do two things at once: they change the variable passed in and return its new
// text. StepUp applies no limit of its own: with model 3, 5.09 becomes 5.10 although that model's
// current limit is 5.09. Holding a setpoint at its limit is checked through StepSetpoint in the
// spinner runs.
TEST_P(ModelNumbers, StepAndFormatForTheModel)
{
    const NumericRow &row = GetParam();
    ControlState.ModelIndex = static_cast<uint8_t>(row.model);
    double value = row.value;
    switch (row.op) {
    case Op::Up: EXPECT_EQ(StepUp(value), row.text); break;
    case Op::Down: EXPECT_EQ(StepDown(value), row.text); break;
    case Op::Format: EXPECT_EQ(FormatForModel(value), row.text); break;
    }
    // A tolerance is needed because adding 0.01 to 3.19 in binary need not give exactly the double
    // written as 3.20.
    EXPECT_NEAR(value, row.valueAfter, 1e-12);
}

// The row name becomes part of the test name, so it must be unique in its table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ModelNumbers, ::testing::ValuesIn(kNumericRows),
                         [](const auto &info) { return std::string(info.param.name); });

struct StepDownRow
{
    const char *name;
    int model;
    double value;
    bool can;
};

// clang-format off
const StepDownRow kStepDownRows[] = {
    {"m1OneStep", 1, 0.001, true},
    {"m1OneStepReadFromText", 1, StrToFloat("0.001"), true},
    {"m1OneStepLeftByStepping", 1, 0.003 - 0.001 - 0.001, true},
    {"m1Zero", 1, 0, false},
    {"m1BelowOneStep", 1, 0.0009, false},
    {"m2OneStepReadFromText", 2, StrToFloat("0.01"), true},
    {"m2OneStepLeftByStepping", 2, 0.03 - 0.01 - 0.01, true},
    {"m3BelowOneStep", 3, 0.009, false},
    {"m3Negative", 3, -1, false},
};
// clang-format on

class ModelStepDown : public Models, public ::testing::WithParamInterface<StepDownRow>
{
};

// The comparison with one step has to forgive binary residue. 0.03 - 0.01 - 0.01 comes out
// slightly under 0.01, yet with model 2 it must still allow a step down, while 0.009 must not.
TEST_P(ModelStepDown, OnlyFromAtLeastOneStep)
{
    ControlState.ModelIndex = static_cast<uint8_t>(GetParam().model);
    EXPECT_EQ(CanStepDown(GetParam().value), GetParam().can);
}

INSTANTIATE_TEST_SUITE_P(Rows, ModelStepDown, ::testing::ValuesIn(kStepDownRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Models, ZeroTextPerModel)
{
    const char *expected[] = {"0.000", "0.00", "0.00"};
    for (int k = 1; k <= 3; ++k) {
        ControlState.ModelIndex = static_cast<uint8_t>(k);
        EXPECT_EQ(ZeroText(), expected[k - 1]) << k;
    }
}

// Indexes 0 and 4 lie just outside the valid range 1 to 3. The routines then return an empty text
// or false, and the stepping ones must leave the caller's value at 1.5.
TEST_F(Models, NoModelSelectedMeansTheRoutinesDoNothing)
{
    for (uint8_t index : {uint8_t{0}, uint8_t{4}}) {
        // The cast makes the trace show a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(int(index));
        ControlState.ModelIndex = index;
        double value = 1.5;
        EXPECT_EQ(StepUp(value), "");
        EXPECT_EQ(value, 1.5);
        EXPECT_EQ(StepDown(value), "");
        EXPECT_EQ(value, 1.5);
        EXPECT_FALSE(CanStepDown(value));
        EXPECT_EQ(FormatForModel(value), "");
        EXPECT_EQ(ZeroText(), "");
        EXPECT_EQ(CurrentModel(), nullptr);
    }
}

// The decimal text of k steps at the given number of decimals ("1.234" for 1234 at 3).
std::string StepsText(long k, int decimals)
{
    // Any count other than 3 is treated as two decimals. Working in whole steps keeps binary
    // rounding out of the expected texts.
    const long scale = decimals == 3 ? 1000 : 100;
    std::string fraction = std::to_string(k % scale);
    // Restores the zeros that to_string drops: 5 steps at 2 decimals leave "5", which is padded to
    // "05" and gives "0.05".
    fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
    return std::to_string(k / scale) + "." + fraction;
}

// The wire form of that text: no trailing zeros, a point after whole numbers.
std::string StepsWire(long k, int decimals)
{
    std::string text = StepsText(k, decimals);
    // The point ends the loop, so zeros before it survive: "30.00" becomes "30.", "1.500" becomes
    // "1.5" and "0.000" becomes "0.".
    while (text.back() == '0')
        text.pop_back();
    return text;
}

struct RunRow
{
    const char *name;
    int model;
    int spinner;
    const char *prefix;
    // The limit divided by the model's step: 32 / 0.001 is 32000, and 5.09 / 0.01 is 509.
    long topSteps; // where stepping up stops
};

// clang-format off
const RunRow kRunRows[] = {
    {"m1VoltageToThirtyTwoAndBack", 1, 1, "VSET1:", 32000},
    {"m2VoltageToThirtyTwoAndBack", 2, 3, "VSET2:", 3200},
    {"m3VoltageToThirtyTwoAndBack", 3, 1, "VSET1:", 3200},
    {"m1CurrentToItsLimitAndBack", 1, 2, "ISET1:", 3200},
    {"m2CurrentToItsLimitAndBack", 2, 4, "ISET2:", 320},
    {"m3CurrentToItsLimitAndBack", 3, 2, "ISET1:", 509},
};
// clang-format on

class SpinnerRun : public Models, public ::testing::WithParamInterface<RunRow>
{
};

// Clicks one spinner from zero to its limit and back, with k counting the steps the field should
// show. Any drift from repeated addition would appear as a wrong digit somewhere on the way. The
// checks are ASSERTs, since one mismatch would otherwise repeat over thousands of clicks.
TEST_P(SpinnerRun, EveryFieldTextAndLineIsTheExactDecimal)
{
    const RunRow &row = GetParam();
    const int decimals = ModelProfileFor(row.model).decimals;
    // Relies on Edit5 to Edit8 being consecutive enumerators: spinner 3 gives Edit7, whose lines
    // start with "VSET2:".
    const Field field = static_cast<Field>(static_cast<int>(Field::Edit5) + row.spinner - 1);
    SelectModel(row.model);
    long k = 0;
    // Click up until the limit holds the field, one click more, then all the way down.
    for (int pass = 0; pass < 2; ++pass) {
        const bool up = pass == 0;
        for (;;) {
            // The expected count is clamped at both ends, so a click at the limit or at zero must
            // leave the text as it is.
            const long next = up ? std::min(k + 1, row.topSteps) : std::max(k - 1, 0L);
            // Cleared before each click, so that the bytes compared below are those of this click
            // alone.
            wire.Clear();
            RunHandler([&] { StepSetpoint(SpinnerField(row.spinner), up); });
            const std::string expectedText = StepsText(next, decimals);
            ASSERT_EQ(panel.FieldText(field), expectedText) << (up ? "up" : "down") << " at " << k;
            ASSERT_EQ(wire.Bytes(), row.prefix + StepsWire(next, decimals) + "\r\n");
            // Reached only after the text and the line were checked, so the extra click at either
            // end must still send its unchanged value. For 509 steps that makes 510 clicks each
            // way.
            if (next == k)
                break;
            k = next;
        }
    }
    EXPECT_EQ(k, 0);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, SpinnerRun, ::testing::ValuesIn(kRunRows),
                         [](const auto &info) { return std::string(info.param.name); });

class ModelSelection : public Models, public ::testing::WithParamInterface<int>
{
};

// Starts from model 1 with four kinds of field: two plain numbers, a text that is no number and a
// field being edited. Only the first two are rewritten, so 1.234 turns into "1.23" for models 2
// and 3. Choosing model 1 again still reformats "4.5" to "4.500". Nothing is sent to the supply.
TEST_P(ModelSelection, MarksOnlyItsItemAndShowsTheSetpointsAtItsResolution)
{
    const int k = GetParam();
    ControlState.ModelIndex = 1;
    Type(Field::Edit5, "1.234");
    Type(Field::Edit6, "4.5");
    Type(Field::Edit7, "12..5"); // typed over without Enter: left to Enter or the spinner
    Type(Field::Edit8, "0.25");
    panel.edited[static_cast<size_t>(Field::Edit8)] = true; // being typed into
    ControlState.PendingSetpoint.Set(Field::Edit5, opSpinVSet1);
    SelectModel(k);
    EXPECT_EQ(ControlState.ModelIndex, k);
    for (int item = 1; item <= 3; ++item) {
        const std::string plain = kCaptions[item - 1];
        EXPECT_EQ(panel.modelCaptions[item], item == k ? "->" + plain : plain) << item;
    }
    EXPECT_EQ(panel.windowCaption, kCaptions[k - 1]);
    EXPECT_EQ(panel.FieldText(Field::Edit5), k == 1 ? "1.234" : "1.23");
    EXPECT_EQ(panel.FieldText(Field::Edit6), k == 1 ? "4.500" : "4.50");
    EXPECT_EQ(panel.FieldText(Field::Edit7), "12..5");
    EXPECT_EQ(panel.FieldText(Field::Edit8), "0.25");
    // The change the user made still waits for the poll.
    EXPECT_EQ(ControlState.PendingSetpoint.Of(Field::Edit5), opSpinVSet1);
    EXPECT_TRUE(Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Models, ModelSelection, ::testing::Values(1, 2, 3),
                         [](const auto &info) { return "model" + std::to_string(info.param); });

// The field text is the telling check: had the fields been reformatted for model 2, "0.000" would
// read "0.00".
TEST_F(Models, SelectingNoSuchModelChangesNothing)
{
    ControlState.ModelIndex = 2;
    for (int k : {0, 4}) {
        SelectModel(k);
        EXPECT_EQ(ControlState.ModelIndex, 2);
        EXPECT_EQ(panel.windowCaption, "");
        EXPECT_EQ(panel.FieldText(Field::Edit5), "0.000");
    }
}

// The window ends up with the product title, whereas SelectModel puts the model's caption there.
// "9.99" turning into "9.990" shows that the fields took on model 1's three decimals.
TEST_F(Models, InitCaptionsSelectsModel1UnderTheProductTitle)
{
    for (Field f : {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8})
        Type(f, "9.99");
    InitCaptions();
    EXPECT_EQ(ControlState.ModelIndex, 1);
    EXPECT_EQ(panel.modelCaptions[1], std::string("->") + kCaptions[0]);
    EXPECT_EQ(panel.modelCaptions[2], kCaptions[1]);
    EXPECT_EQ(panel.modelCaptions[3], kCaptions[2]);
    EXPECT_EQ(panel.windowCaption, kProductTitle);
    EXPECT_TRUE(panel.aboutPictureHidden);
    EXPECT_EQ(panel.aboutTitle, kProductTitle);
    for (Field f : {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8})
        EXPECT_EQ(panel.FieldText(f), "9.990");
    EXPECT_TRUE(Lines().empty());
}

} // namespace
