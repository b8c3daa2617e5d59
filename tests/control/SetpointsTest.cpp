// SPDX-License-Identifier: GPL-3.0-or-later
// The setpoint fields: spinner limits per path and model, the typed-entry key filter and the
// validation on Enter, and the slot spinner of the Save and Recall dialogs.

#include "tests/control/ControlFixture.h"
#include "tests/support/WindowHandlers.h"

namespace {

// Tests how a setpoint gets from a field to the supply, by a spinner step or by typing and Enter.
// Both paths check the text against the model's limit, write it back with the model's decimals and
// send it, or leave it pending while the output is on. A text that cannot be taken is replaced
// from the held setpoint, the value the supply is known to have, so most tests set the field and
// the held value separately. Tables of rows cover the cases, and the slot spinner is tested on
// plain text without a panel.
const char *const kEnterPrompt = "Please press Enter key!";

class Setpoints : public ControlFixture
{
protected:
    // What the supply holds for field as far as the panel knows; "" leaves it unknown.
    static void Hold(Field field, const std::string &text)
    {
        if (!text.empty())
            ControlState.SetHeldSetpoint(field, StrToFloat(text));
    }
};

// One click on a spinner. When start is a usable number the step is made from it; otherwise it is
// made from held, and status tells why. Typing 32.5 with 12.000 held and stepping down gives
// 11.999, not 32.499.
struct SpinRow
{
    const char *name;
    int model;
    // 1 to 4 stand for Edit5 to Edit8, which are VSET1, ISET1, VSET2 and ISET2 in that order.
    int spinner;
    const char *start;
    const char *held; // the supply's value; "" when not known
    bool up;
    // The step is the last decimal the model shows: 0.001 for model 1, 0.01 for model 2. A step
    // past the limit ends on it, so 31.9995 up gives 32.000 and not 32.0005.
    const char *after;
    // The number on the wire loses its trailing zeros but keeps the point: 32.000 goes out as 32.
    // and 3.200 as 3.2. A step that ends where it began, as at the limit, is still sent.
    const char *line; // "" when nothing goes out
    const char *status;
};

// clang-format off
const SpinRow kSpinRows[] = {
    {"m1VoltageUpToTheLimit", 1, 1, "31.999", "", true, "32.000", "VSET1:32.", ""},
    {"m1VoltageAtTheLimitStaysAndIsSentAgain", 1, 1, "32.000", "", true, "32.000", "VSET1:32.",
     ""},
    {"m1VoltageTypedAboveTheLimitDownStepsFromTheSupply", 1, 1, "32.5", "12.000", false,
     "11.999", "VSET1:11.999", "32.5 V is beyond 32 V"},
    {"m1VoltageTypedAboveTheLimitUpStepsFromTheSupply", 1, 1, "99", "12.000", true, "12.001",
     "VSET1:12.001", "99 V is beyond 32 V"},
    {"m1VoltageUpNeverPassesTheLimit", 1, 3, "31.9995", "", true, "32.000", "VSET2:32.", ""},
    {"m1CurrentTypedAboveTheLimitStepsFromTheSupply", 1, 2, "50", "1.000", true, "1.001",
     "ISET1:1.001", "50 A is beyond 3.2 A"},
    {"noNumberStepsFromTheSupply", 1, 4, "1.2.", "0.300", false, "0.299", "ISET2:0.299",
     "1.2. is not a number"},
    {"emptyFieldStepsFromTheSupply", 1, 3, "", "5.000", true, "5.001", "VSET2:5.001",
     "No number entered"},
    {"m1CurrentHeldBeyondTheModelDownGoesToTheLimit", 1, 2, "4.000", "4.000", false, "3.200",
     "ISET1:3.2", "4.000 A is beyond 3.2 A"},
    {"m1CurrentHeldBeyondTheModelUpSendsNothing", 1, 2, "4.000", "4.000", true, "4.000", "",
     "4.000 A is beyond 3.2 A"},
    {"m1Channel2VoltageUpFromZero", 1, 3, "0.000", "", true, "0.001", "VSET2:0.001", ""},
    {"m1OneStepDownToZero", 1, 1, "0.001", "", false, "0.000", "VSET1:0.", ""},
    {"m2CurrentDownToZero", 2, 2, "0.01", "", false, "0.00", "ISET1:0.", ""},
    {"m2CurrentAtZeroStaysAndIsSentAgain", 2, 2, "0.00", "", false, "0.00", "ISET1:0.", ""},
    {"m1CurrentUpToTheLimit", 1, 2, "3.199", "", true, "3.200", "ISET1:3.2", ""},
    {"m1CurrentAtTheLimitStays", 1, 2, "3.200", "", true, "3.200", "ISET1:3.2", ""},
    {"m2Channel2CurrentAtTheLimitStays", 2, 4, "3.20", "", true, "3.20", "ISET2:3.2", ""},
    {"m3CurrentUpOneStepOnly", 3, 4, "1.00", "", true, "1.01", "ISET2:1.01", ""},
    {"m3CurrentUpFromItsLimitStaysThere", 3, 4, "5.09", "", true, "5.09", "ISET2:5.09", ""},
    {"m3CurrentHeldAboveItsLimitDownGoesToTheLimit", 3, 4, "5.10", "5.10", false, "5.09",
     "ISET2:5.09", "5.10 A is beyond 5.09 A"},
    {"m3CurrentAboveTheNarrowLimit", 3, 2, "3.20", "", true, "3.21", "ISET1:3.21", ""},
    {"blanksAroundTheFieldText", 1, 1, " 5 ", "", true, "5.001", "VSET1:5.001", ""},
    {"textOfAnotherModelIsReformatted", 2, 1, "1.234", "", true, "1.24", "VSET1:1.24", ""},
};
// clang-format on

class Spinner : public Setpoints, public ::testing::WithParamInterface<SpinRow>
{
};

TEST_P(Spinner, StepsWithinTheModelsLimitAndSends)
{
    const SpinRow &row = GetParam();
    ControlState.ModelIndex = static_cast<uint8_t>(row.model);
    ControlState.OpCode = opIdle;
    // Relies on Edit5 to Edit8 being consecutive in the enum, in the order of the spinners.
    const Field field = static_cast<Field>(static_cast<int>(Field::Edit5) + row.spinner - 1);
    Type(field, row.start);
    Hold(field, row.held);
    RunHandler([&] { StepSetpoint(SpinnerField(row.spinner), row.up); });
    EXPECT_EQ(panel.FieldText(field), row.after);
    const std::string line = row.line;
    EXPECT_EQ(Lines(), line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line});
    // A status text does not mean that nothing was sent: a step made from the held value both
    // reports the text it replaced and sends a line.
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), row.status);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    // A line written is what the supply holds from now on.
    if (!line.empty()) {
        // The assertion has to come first, because the next line dereferences the optional.
        ASSERT_TRUE(ControlState.HeldSetpoint(field).has_value());
        EXPECT_DOUBLE_EQ(*ControlState.HeldSetpoint(field), StrToFloat(row.after));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Spinner, ::testing::ValuesIn(kSpinRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Setpoints, SpinnerWithTheOutputOnStepsAndDefers)
{
    ControlState.ModelIndex = 1;
    ControlState.OutputOn = true;
    Type(Field::Edit8, "0.500");
    RunHandler([] { StepSetpoint(Field::Edit8, false); });
    EXPECT_EQ(panel.FieldText(Field::Edit8), "0.499");
    EXPECT_TRUE(Lines().empty());
    // With the output on, the field shows the new value at once while the line waits as a pending
    // change. The operation code already names the spinner, unlike a step that is sent directly,
    // which leaves opIdle.
    EXPECT_TRUE(ControlState.PendingSetpoint.Any());
    EXPECT_EQ(ControlState.OpCode, opSpinISet2);
}

TEST_F(Setpoints, SpinnerOnATextItCannotTakeWithTheSupplysValueUnknownSendsNothing)
{
    ControlState.ModelIndex = 1;
    ControlState.OpCode = opIdle;
    // One text is no number, one is beyond the 3.2 A of model 1 and one is empty. With no held
    // value to step from, all three end the same way: the field is emptied and neither a line nor
    // a pending change is made.
    for (const char *text : {"1.2.", "50", ""}) {
        Type(Field::Edit6, text);
        RunHandler([] { StepSetpoint(Field::Edit6, true); });
        EXPECT_TRUE(panel.exceptionBoxes.empty()) << text;
        EXPECT_EQ(panel.FieldText(Field::Edit6), "") << text;
        EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), "Supply value not known") << text;
    }
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());
}

TEST_F(Setpoints, RefusedSpinnerLineLeavesTheSupplysValueAsItWas)
{
    ControlState.ModelIndex = 1;
    Type(Field::Edit5, "5.000");
    Hold(Field::Edit5, "5.000");
    // With no bytes left to write, the line for 5.001 is refused. The held value must stay 5.000,
    // since the supply never got the new one.
    byteBudget = 0;
    RunHandler([] { StepSetpoint(Field::Edit5, true); });
    EXPECT_EQ(panel.errorBoxes.size(), 1u);
    ASSERT_TRUE(ControlState.HeldSetpoint(Field::Edit5).has_value());
    EXPECT_DOUBLE_EQ(*ControlState.HeldSetpoint(Field::Edit5), 5.0);
}

// One text confirmed with Enter. An entry is accepted and sent, accepted but not sent because the
// supply already holds that number, or refused, in which case the field returns to the held value.
struct EnterRow
{
    const char *name;
    int model;
    Field field;
    const char *text;
    // Compared as a number and unrounded. On model 2, 1.00 equals a held 1.000 and is not sent,
    // while 12.35 differs from a held 12.345 and is sent, although the model shows two decimals.
    const char *held; // the supply's value; "" when not known
    // Halves are rounded up in decimal: 1.005 on model 2 must give 1.01, although the nearest
    // double lies just below 1.005 and printing it with two decimals would give 1.00. A held 6.125
    // comes back as 6.13.
    const char *after;
    std::vector<std::string> lines;
    // Quotes the number as typed, not as normalised, and cuts a long one: 12345678901234 is shown
    // as its first nine characters and three dots.
    const char *status;
};

// clang-format off
const EnterRow kEnterRows[] = {
    {"voltageInRange", 1, Field::Edit5, "12", "", "12.000", {"VSET1:12."}, ""},
    {"voltageLimitAccepted", 1, Field::Edit7, "32", "", "32.000", {"VSET2:32."}, ""},
    {"otherValueThanTheSupplysIsSent", 1, Field::Edit7, "3.3", "24.000", "3.300",
     {"VSET2:3.3"}, ""},
    {"valueTheSupplyHoldsIsNotSent", 1, Field::Edit7, "5", "5.000", "5.000", {}, ""},
    {"sameNumberWrittenOtherwiseIsNotSent", 2, Field::Edit6, "1.00", "1.000", "1.00", {}, ""},
    {"differenceBelowTheModelsResolutionIsSent", 2, Field::Edit5, "12.35", "12.345", "12.35",
     {"VSET1:12.35"}, ""},
    {"voltageOverTheLimitIsRefusedForTheSupplysValue", 1, Field::Edit7, "33", "5.000", "5.000",
     {}, "33 V is beyond 32 V"},
    {"emptyIsRefused", 1, Field::Edit5, "", "2.000", "2.000", {}, "No number entered"},
    {"twoPointsAreRefused", 1, Field::Edit5, "1..2", "2.000", "2.000", {},
     "1..2 is not a number"},
    {"negativeIsRefused", 1, Field::Edit6, "-1", "0.500", "0.500", {}, "-1 A is below 0 A"},
    {"exponentOverTheLimitIsRefused", 1, Field::Edit5, "1e3", "2.000", "2.000", {},
     "1e3 V is beyond 32 V"},
    {"longTextIsShortenedInTheStatus", 1, Field::Edit5, "12345678901234", "2.000", "2.000", {},
     "123456789... V is beyond 32 V"},
    {"exponentInRangeIsNormalised", 1, Field::Edit5, "1e1", "", "10.000", {"VSET1:10."}, ""},
    {"blanksAroundAreDropped", 1, Field::Edit5, "  5 ", "", "5.000", {"VSET1:5."}, ""},
    {"lonePointIsZero", 1, Field::Edit5, ".", "", "0.000", {"VSET1:0."}, ""},
    {"roundedToTheModel", 2, Field::Edit5, "1.005", "", "1.01", {"VSET1:1.01"}, ""},
    {"m1CurrentLimitAccepted", 1, Field::Edit6, "3.2", "", "3.200", {"ISET1:3.2"}, ""},
    {"m1CurrentOverTheLimitWithTheSupplysValueUnknownEmptiesTheField", 1, Field::Edit6, "3.201",
     "", "", {}, "3.201 A is beyond 3.2 A"},
    {"m3CurrentInTheWideRange", 3, Field::Edit8, "4.50", "", "4.50", {"ISET2:4.5"}, ""},
    {"m1SameCurrentIsRefused", 1, Field::Edit8, "4.50", "1.000", "1.000", {},
     "4.50 A is beyond 3.2 A"},
    {"m3CurrentLimitAccepted", 3, Field::Edit6, "5.09", "", "5.09", {"ISET1:5.09"}, ""},
    {"m3CurrentOverItsLimitIsRefused", 3, Field::Edit6, "5.1", "5.00", "5.00", {},
     "5.1 A is beyond 5.09 A"},
    {"m2NonNumberIsRefusedForTheSupplysValueAtTheModel", 2, Field::Edit7, "abc", "6.125", "6.13",
     {}, "abc is not a number"},
};
// clang-format on

class EnterKey : public Setpoints, public ::testing::WithParamInterface<EnterRow>
{
};

TEST_P(EnterKey, ValidatesNormalisesAndSendsWhenTheSupplyHoldsAnother)
{
    const EnterRow &row = GetParam();
    ControlState.ModelIndex = static_cast<uint8_t>(row.model);
    ControlState.OpCode = opIdle;
    // In field order from Edit5 on, so that the distance from Edit5 is the index. A change in the
    // order of either one breaks the lookup.
    const uint8_t enterCodes[] = {opTypedVSet1, opTypedISet1, opTypedVSet2, opTypedISet2};
    const uint8_t code = enterCodes[static_cast<int>(row.field) - static_cast<int>(Field::Edit5)];
    Hold(row.field, row.held);
    // Kept as an optional, so that a value that was unknown can also be checked to be still
    // unknown.
    const std::optional<double> heldBefore = ControlState.HeldSetpoint(row.field);
    Type(row.field, row.text);
    // An accepted entry must clear this text, even when it sends nothing.
    panel.status[3] = "old";
    bool accepted = false;
    ActionResult result;
    RunHandler([&] {
        // The filter only lets key 13 through; checking and sending are done by PressEnter.
        accepted = EditKeyPress(row.field, 13);
        result = PressEnter(row.field);
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(panel.FieldText(row.field), row.after);
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), row.status);
    const bool refused = *row.status != '\0';
    EXPECT_EQ(result, refused ? Refused(row.status) : Done());
    // An accepted entry sets the field's code whether or not a line goes out: 5 typed with 5.000
    // held sends nothing and still ends on opTypedVSet2.
    EXPECT_EQ(ControlState.OpCode, refused ? static_cast<uint8_t>(opIdle) : code);
    // No lines means refused or already held, and neither may change the held value. After a line,
    // the held value is the rounded number that was sent, 1.01 for a typed 1.005.
    if (row.lines.empty())
        EXPECT_EQ(ControlState.HeldSetpoint(row.field), heldBefore);
    else
        EXPECT_EQ(ControlState.HeldSetpoint(row.field), StrToFloat(row.after));
    EXPECT_TRUE(panel.exceptionBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, EnterKey, ::testing::ValuesIn(kEnterRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Setpoints, EnterWithTheOutputOnNormalisesAndDefers)
{
    ControlState.ModelIndex = 1;
    ControlState.OutputOn = true;
    Type(Field::Edit7, "7.5");
    RunHandler([] { PressEnter(Field::Edit7); });
    EXPECT_EQ(panel.FieldText(Field::Edit7), "7.500");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(ControlState.PendingSetpoint.Any());
    EXPECT_EQ(ControlState.OpCode, opTypedVSet2);
    // The held value stays unknown while the change is pending, because it stands for what was
    // written to the supply and not for what the field shows.
    EXPECT_FALSE(ControlState.HeldSetpoint(Field::Edit7).has_value());
}

TEST_F(Setpoints, RefusedEnterWithTheOutputOnDropsTheChangeWaitingInTheField)
{
    // A click waits for the flush; then the user types 33 over it: the field goes back to the
    // supply's value and nothing is left to send.
    ControlState.ModelIndex = 1;
    ControlState.OutputOn = true;
    Type(Field::Edit7, "5.000");
    Hold(Field::Edit7, "5.000");
    RunHandler([] { StepSetpoint(Field::Edit7, true); });
    // Makes sure that the click really left a change waiting; without it, the check for nothing
    // pending at the end would pass for the wrong reason.
    ASSERT_EQ(ControlState.PendingSetpoint.Of(Field::Edit7), opSpinVSet2);
    Type(Field::Edit7, "33");
    RunHandler([] { PressEnter(Field::Edit7); });
    // The field returns to the held 5.000 and not to the 5.001 of the click, which never reached
    // the supply.
    EXPECT_EQ(panel.FieldText(Field::Edit7), "5.000");
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), "33 V is beyond 32 V");
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());
    EXPECT_TRUE(Lines().empty());
}

// One key press in a field. accepted and prompts are separate answers: in Edit5 to Edit7 a
// discarded key still brings the prompt, in Edit8 only an accepted one does.
struct KeyRow
{
    const char *name;
    Field field;
    char32_t key;
    bool accepted;
    bool prompts;
};

// The filter lets through ASCII digits, the point and the control keys 8 and 13. A full-width
// digit, a comma, a sign and the e of an exponent are discarded, although Enter itself can read
// 1e1. Edit1 is no setpoint field, so a letter passes there without a prompt.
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
    // EditKeyPress only answers whether the key may enter the field and does not insert it, so the
    // text stays 1.5 even after an accepted 7.
    RunHandler([&] { accepted = EditKeyPress(row.field, row.key); });
    EXPECT_EQ(accepted, row.accepted);
    // The old text must survive when no prompt is due, so clearing the status would fail as well.
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), row.prompts ? kEnterPrompt : "old");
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

// A step is brought back into 1 to 4: 9 down would be 8 and gives 4, -3 up would be -2 and gives
// 1. Stepping up from 9 leads further away and changes nothing. The twenty digits and 1e30 do not
// fit a 64-bit integer, so the limit has to be applied before the number is turned into one.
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

// Needs no ControlFixture, because StepSlotText takes a text and returns a text without touching
// the panel.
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
    // Unlike the setpoint spinners, which fall back on the held value and report in the status,
    // the slot has nothing to fall back on, so the failed conversion is passed on as an exception.
    for (const char *text : {"abc", "", "1..2"}) {
        try {
            StepSlotText(text, true);
            // Reached only when nothing was thrown. It records the failure and lets the loop go on
            // to the remaining texts.
            ADD_FAILURE() << "stepped '" << text << "'";
        } catch (const ConversionError &e) {
            // The message quotes the text as given, so an empty one shows as two quote marks with
            // nothing between them.
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + text + "' is not a valid floating point value");
        }
    }
}

} // namespace
