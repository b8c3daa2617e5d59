// SPDX-License-Identifier: GPL-3.0-or-later
// The setpoint fields: spinner limits per path and model, the typed-entry key filter and the
// validation on Enter, and the slot spinner of the Save and Recall dialogs.

#include "tests/control/ControlFixture.h"

namespace {

const char *const kEnterPrompt = "Please press Enter key!";

class Setpoints : public ControlFixture
{
};

struct SpinRow
{
    const char *name;
    int model;
    int spinner;
    const char *start;
    bool up;
    const char *after;
    const char *line;
};

const SpinRow kSpinRows[] = {
    {"m1VoltageUpToTheLimit", 1, 1, "31.999", true, "32.000", "VSET1:32."},
    {"m1VoltageAtTheLimitStaysAndIsSentAgain", 1, 1, "32.000", true, "32.000", "VSET1:32."},
    {"m1VoltageTypedAboveTheLimitDownBecomesZero", 1, 1, "32.5", false, "0.000", "VSET1:0."},
    {"m1VoltageTypedAboveTheLimitUpStepsFromZero", 1, 1, "99", true, "0.001", "VSET1:0.001"},
    {"m1VoltageUpNeverPassesTheLimit", 1, 3, "31.9995", true, "32.000", "VSET2:32."},
    {"m1CurrentTypedAboveTheLimitStepsFromZero", 1, 2, "50", true, "0.001", "ISET1:0.001"},
    {"m1Channel2VoltageUpFromZero", 1, 3, "0.000", true, "0.001", "VSET2:0.001"},
    {"m1OneStepDownToZero", 1, 1, "0.001", false, "0.000", "VSET1:0."},
    {"m2CurrentDownToZero", 2, 2, "0.01", false, "0.00", "ISET1:0."},
    {"m2CurrentAtZeroStaysAndIsSentAgain", 2, 2, "0.00", false, "0.00", "ISET1:0."},
    {"m1CurrentUpToTheLimit", 1, 2, "3.199", true, "3.200", "ISET1:3.2"},
    {"m1CurrentAtTheLimitStays", 1, 2, "3.200", true, "3.200", "ISET1:3.2"},
    {"m2Channel2CurrentAtTheLimitStays", 2, 4, "3.20", true, "3.20", "ISET2:3.2"},
    {"m3CurrentUpOneStepOnly", 3, 4, "1.00", true, "1.01", "ISET2:1.01"},
    {"m3CurrentUpFromItsLimitStaysThere", 3, 4, "5.09", true, "5.09", "ISET2:5.09"},
    {"m3CurrentAboveItsLimitBecomesZero", 3, 4, "5.10", false, "0.00", "ISET2:0."},
    {"m3CurrentAboveTheNarrowLimit", 3, 2, "3.20", true, "3.21", "ISET1:3.21"},
    {"blanksAroundTheFieldText", 1, 1, " 5 ", true, "5.001", "VSET1:5.001"},
    {"textOfAnotherModelIsReformatted", 2, 1, "1.234", true, "1.24", "VSET1:1.24"},
};

class Spinner : public Setpoints, public ::testing::WithParamInterface<SpinRow>
{
};

TEST_P(Spinner, StepsWithinThePathsLimitAndSends)
{
    const SpinRow &row = GetParam();
    ControlState.ModelIndex = static_cast<uint8_t>(row.model);
    const Field field = static_cast<Field>(static_cast<int>(Field::Edit5) + row.spinner - 1);
    Type(field, row.start);
    RunHandler([&] { UpDownClick(row.spinner, row.up); });
    EXPECT_EQ(panel.FieldText(field), row.after);
    EXPECT_EQ(Lines(), std::vector<std::string>{row.line});
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

INSTANTIATE_TEST_SUITE_P(Rows, Spinner, ::testing::ValuesIn(kSpinRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Setpoints, SpinnerWithTheOutputOnStepsAndDefers)
{
    ControlState.ModelIndex = 1;
    ControlState.OutputOn = true;
    Type(Field::Edit8, "0.500");
    RunHandler([] { UpDownClick(4, false); });
    EXPECT_EQ(panel.FieldText(Field::Edit8), "0.499");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(ControlState.PendingSetpoint.Any());
    EXPECT_EQ(ControlState.OpCode, opSpinISet2);
}

TEST_F(Setpoints, SpinnerOnANonNumberFailsWithoutSteppingOrSending)
{
    ControlState.ModelIndex = 1;
    ControlState.OpCode = opIdle;
    Type(Field::Edit6, "1.2.");
    RunHandler([] { UpDownClick(2, true); });
    EXPECT_EQ(panel.exceptionBoxes,
              std::vector<std::string>{"'1.2.' is not a valid floating point value."});
    EXPECT_EQ(panel.FieldText(Field::Edit6), "1.2.");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());
}

struct EnterRow
{
    const char *name;
    int model;
    Field field;
    const char *text;
    const char *lastSent;
    const char *after;
    std::vector<std::string> lines;
};

const EnterRow kEnterRows[] = {
    {"voltageInRange", 1, Field::Edit5, "12", "", "12.000", {"VSET1:12."}},
    {"voltageLimitAccepted", 1, Field::Edit7, "32", "", "32.000", {"VSET2:32."}},
    {"voltageOverTheLimitBecomesZero", 1, Field::Edit7, "33", "", "0.000", {"VSET2:0."}},
    {"zeroEqualToLastSentIsNotSent", 1, Field::Edit7, "33", "0.000", "0.000", {}},
    {"emptyBecomesZero", 1, Field::Edit5, "", "", "0.000", {"VSET1:0."}},
    {"twoPointsBecomeZero", 1, Field::Edit5, "1..2", "", "0.000", {"VSET1:0."}},
    {"negativeBecomesZero", 1, Field::Edit6, "-1", "", "0.000", {"ISET1:0."}},
    {"exponentOverTheLimitBecomesZero", 1, Field::Edit5, "1e3", "", "0.000", {"VSET1:0."}},
    {"exponentInRangeIsNormalised", 1, Field::Edit5, "1e1", "", "10.000", {"VSET1:10."}},
    {"blanksAroundAreDropped", 1, Field::Edit5, "  5 ", "", "5.000", {"VSET1:5."}},
    {"lonePointIsZero", 1, Field::Edit5, ".", "", "0.000", {"VSET1:0."}},
    {"roundedToTheModel", 2, Field::Edit5, "1.005", "", "1.01", {"VSET1:1.01"}},
    {"m1CurrentLimitAccepted", 1, Field::Edit6, "3.2", "", "3.200", {"ISET1:3.2"}},
    {"m1CurrentOverTheLimitBecomesZero", 1, Field::Edit6, "3.201", "", "0.000", {"ISET1:0."}},
    {"m3CurrentInTheWideRange", 3, Field::Edit8, "4.50", "", "4.50", {"ISET2:4.5"}},
    {"m1SameCurrentBecomesZero", 1, Field::Edit8, "4.50", "", "0.000", {"ISET2:0."}},
    {"m3CurrentLimitAccepted", 3, Field::Edit6, "5.09", "", "5.09", {"ISET1:5.09"}},
    {"m3CurrentOverItsLimitBecomesZero", 3, Field::Edit6, "5.1", "", "0.00", {"ISET1:0."}},
    {"m2NonNumberBecomesItsZeroText", 2, Field::Edit7, "abc", "", "0.00", {"VSET2:0."}},
};

class EnterKey : public Setpoints, public ::testing::WithParamInterface<EnterRow>
{
};

TEST_P(EnterKey, ValidatesNormalisesAndSendsWhenChanged)
{
    const EnterRow &row = GetParam();
    ControlState.ModelIndex = static_cast<uint8_t>(row.model);
    const uint8_t enterCodes[] = {opTypedVSet1, opTypedISet1, opTypedVSet2, opTypedISet2};
    const uint8_t code = enterCodes[static_cast<int>(row.field) - static_cast<int>(Field::Edit5)];
    ControlState.SetLastSent(code, row.lastSent);
    Type(row.field, row.text);
    panel.status[3] = "old";
    bool accepted = false;
    RunHandler([&] { accepted = EditKeyPress(row.field, 13); });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(panel.FieldText(row.field), row.after);
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(panel.StatusText(3), "");
    EXPECT_EQ(ControlState.OpCode, code);
    EXPECT_EQ(ControlState.LastSent(code), row.after);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, EnterKey, ::testing::ValuesIn(kEnterRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Setpoints, EnterWithTheOutputOnNormalisesAndDefers)
{
    ControlState.ModelIndex = 1;
    ControlState.OutputOn = true;
    Type(Field::Edit7, "7.5");
    RunHandler([] { EditKeyPress(Field::Edit7, 13); });
    EXPECT_EQ(panel.FieldText(Field::Edit7), "7.500");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(ControlState.PendingSetpoint.Any());
    EXPECT_EQ(ControlState.OpCode, opTypedVSet2);
    EXPECT_EQ(ControlState.LastSent(opTypedVSet2), "");
}

struct KeyRow
{
    const char *name;
    Field field;
    char32_t key;
    bool accepted;
    bool prompts;
};

const KeyRow kKeyRows[] = {
    {"digitAccepted", Field::Edit5, U'7', true, true},
    {"pointAccepted", Field::Edit6, U'.', true, true},
    {"backspaceAccepted", Field::Edit7, 8, true, true},
    {"digitInEdit8Prompts", Field::Edit8, U'1', true, true},
    {"letterDiscardedButPrompts", Field::Edit5, U'a', false, true},
    {"letterInEdit8DiscardedWithoutPrompt", Field::Edit8, U'a', false, false},
    {"commaDiscarded", Field::Edit6, U',', false, true},
    {"minusDiscarded", Field::Edit5, U'-', false, true},
    {"plusDiscarded", Field::Edit7, U'+', false, true},
    {"exponentLetterDiscarded", Field::Edit5, U'e', false, true},
    {"blankDiscarded", Field::Edit6, U' ', false, true},
    {"ctrlVDiscarded", Field::Edit7, 22, false, true},
    {"ctrlVInEdit8DiscardedWithoutPrompt", Field::Edit8, 22, false, false},
    {"ctrlCDiscarded", Field::Edit5, 3, false, true},
    {"tabDiscarded", Field::Edit6, 9, false, true},
    {"lineFeedDiscarded", Field::Edit5, 10, false, true},
    {"deleteCharacterDiscarded", Field::Edit7, 127, false, true},
    {"nulDiscarded", Field::Edit5, 0, false, true},
    {"cjkCharacterDiscarded", Field::Edit5, U'\u4E2D', false, true},
    {"fullWidthDigitDiscarded", Field::Edit6, U'\uFF11', false, true},
    {"notASetpointFieldIsNotFiltered", Field::Edit1, U'a', true, false},
};

class KeyFilter : public Setpoints, public ::testing::WithParamInterface<KeyRow>
{
};

TEST_P(KeyFilter, AcceptsDigitsPointBackspaceAndEnterOnly)
{
    const KeyRow &row = GetParam();
    ControlState.ModelIndex = 1;
    ControlState.OpCode = opIdle;
    panel.status[3] = "old";
    Type(row.field, "1.5");
    bool accepted = false;
    RunHandler([&] { accepted = EditKeyPress(row.field, row.key); });
    EXPECT_EQ(accepted, row.accepted);
    EXPECT_EQ(panel.StatusText(3), row.prompts ? kEnterPrompt : "old");
    // No key but Enter validates or sends.
    EXPECT_EQ(panel.FieldText(row.field), "1.5");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyFilter, ::testing::ValuesIn(kKeyRows),
                         [](const auto &info) { return std::string(info.param.name); });

struct SlotRow
{
    const char *name;
    const char *text;
    bool up;
    const char *after;
};

const SlotRow kSlotRows[] = {
    {"upFromFourStaysFour", "4", true, "4"},
    {"downFromOneStaysOne", "1", false, "1"},
    {"upFromTwoGivesThree", "2", true, "3"},
    {"upFromThreeGivesFour", "3", true, "4"},
    {"downFromThreeGivesTwo", "3", false, "2"},
    {"downFromTwoGivesOne", "2", false, "1"},
    {"upFromZeroGivesOne", "0", true, "1"},
    {"downFromNineGivesTheLastSlot", "9", false, "4"},
    {"downFromAHugeExponentGivesTheLastSlot", "1e30", false, "4"},
    {"downFromTwentyDigitsGivesTheLastSlot", "99999999999999999999", false, "4"},
    {"upFromBelowTheSlotsGivesTheFirst", "-3", true, "1"},
    {"upFromNineStaysNine", "9", true, "9"},
    {"blanksAroundAreANumber", " 2 ", true, "3"},
    {"decimalTextIsWrittenWhole", "2.0", true, "3"},
};

class SlotSpinner : public ::testing::TestWithParam<SlotRow>
{
};

TEST_P(SlotSpinner, StepsWithinOneToFour)
{
    EXPECT_EQ(StepSlotText(GetParam().text, GetParam().up), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Rows, SlotSpinner, ::testing::ValuesIn(kSlotRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SlotSpinnerErrors, NonNumberFailsTheConversion)
{
    for (const char *text : {"abc", "", "1..2"}) {
        try {
            StepSlotText(text, true);
            ADD_FAILURE() << "stepped '" << text << "'";
        } catch (const ConversionError &e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + text + "' is not a valid floating point value");
        }
    }
}

} // namespace
