// SPDX-License-Identifier: GPL-3.0-or-later
// The operation dispatcher: codes to command lines, deferral while the output is on, the typed
// comparison with the value the supply holds, mode memory, save, and the wire form of setpoints.

#include "tests/control/ControlFixture.h"
#include "tests/support/WindowHandlers.h"

namespace {

// Runs operation codes and window handlers against the recording panel and wire, then compares the
// lines sent with the state left in ControlState. Tables drive the parameterised tests; what one
// row cannot express, such as two operations in turn or an output that changes during a wait, is a
// single test on this class. The scripted supply is not started here, so no replies arrive and the
// tests set the output state and held values by hand. The wire form tests call FormatSetpoint
// directly and need no fixture.
class Dispatcher : public ControlFixture
{
};

// One operation with the state before it and everything expected after it. The held texts are read
// as numbers, with "" for not known, so a row can tell an unknown setpoint from one held at zero.
struct DispatchRow
{
    const char *name;
    uint8_t op;
    bool outputOn;
    // Rows for output, mode, idle and unknown codes name a field too; their expected lines show
    // that its text is not sent.
    Field field;
    const char *fieldText;
    const char *held; // what the supply holds for the field; "" when not known
    // The exact lines in order; an empty list means that nothing may go out.
    std::vector<std::string> lines;
    // Expected when a setpoint is put off because the output is on. A typed 2.000 over a held
    // 1.000 is pending, while a typed 1.000 over a held 1.000 is not, as there is nothing to
    // change.
    bool pending;
    // A spin code falls back to opIdle once handled, even when its value is over the limit and
    // nothing is sent, but stays while the setpoint is deferred. The other codes stay as they
    // were.
    uint8_t opAfter;
    // A sent value becomes the held one; a deferred or refused value leaves the earlier one in
    // place.
    const char *heldAfter;
    const char *trackAfter;
};

// clang-format off
const DispatchRow kDispatchRows[] = {
    {"spinVSet1OffSendsAndIdles", opSpinVSet1, false, Field::Edit5, "12.000", "",
     {"VSET1:12."}, false, opIdle, "12.000", ""},
    {"spinVSet2OffSendsAndIdles", opSpinVSet2, false, Field::Edit7, "5.250", "",
     {"VSET2:5.25"}, false, opIdle, "5.250", ""},
    {"spinISet1OffSendsAndIdles", opSpinISet1, false, Field::Edit6, "0.001", "",
     {"ISET1:0.001"}, false, opIdle, "0.001", ""},
    {"spinISet2OffSendsAndIdles", opSpinISet2, false, Field::Edit8, "3.20", "",
     {"ISET2:3.2"}, false, opIdle, "3.20", ""},
    {"spinLineSetsTheHeldValue", opSpinVSet1, false, Field::Edit5, "12.000", "3.300",
     {"VSET1:12."}, false, opIdle, "12.000", ""},
    {"spinSendsEvenWhatTheSupplyHolds", opSpinVSet1, false, Field::Edit5, "12.000", "12.000",
     {"VSET1:12."}, false, opIdle, "12.000", ""},
    {"spinBeyondTheLimitIsNeverSent", opSpinVSet1, false, Field::Edit5, "32.001", "", {}, false,
     opIdle, "", ""},
    {"typedBeyondTheLimitIsNeverSent", opTypedISet1, false, Field::Edit6, "3.3", "1.000", {},
     false, opTypedISet1, "1.000", ""},
    {"spinISet1OnDefersAndKeepsCode", opSpinISet1, true, Field::Edit6, "1.500", "", {}, true,
     opSpinISet1, "", ""},
    {"spinVSet2OnDefersAndKeepsCode", opSpinVSet2, true, Field::Edit7, "7.000", "", {}, true,
     opSpinVSet2, "", ""},
    {"typedVSet1OffSendsAndRemembers", opTypedVSet1, false, Field::Edit5, "12.000", "",
     {"VSET1:12."}, false, opTypedVSet1, "12.000", ""},
    {"typedValueTheSupplyHoldsSendsNothing", opTypedVSet1, false, Field::Edit5, "12.000",
     "12.000", {}, false, opTypedVSet1, "12.000", ""},
    {"typedComparesNumbersNotTexts", opTypedVSet1, false, Field::Edit5, "1.000", "1.00", {},
     false, opTypedVSet1, "1.00", ""},
    {"typedOtherValueThanTheSupplysIsSent", opTypedVSet1, false, Field::Edit5, "3.300",
     "24.000", {"VSET1:3.3"}, false, opTypedVSet1, "3.300", ""},
    {"typedVSet2Off", opTypedVSet2, false, Field::Edit7, "30.00", "", {"VSET2:30."}, false,
     opTypedVSet2, "30.00", ""},
    {"typedISet1Off", opTypedISet1, false, Field::Edit6, "0.000", "", {"ISET1:0."}, false,
     opTypedISet1, "0.000", ""},
    {"typedISet2Off", opTypedISet2, false, Field::Edit8, "2.50", "", {"ISET2:2.5"}, false,
     opTypedISet2, "2.50", ""},
    {"typedOnDefersWithoutRemembering", opTypedISet2, true, Field::Edit8, "2.000", "1.000", {},
     true, opTypedISet2, "1.000", ""},
    {"typedOnSameTextIsNotPending", opTypedISet1, true, Field::Edit6, "1.000", "1.000", {},
     false, opTypedISet1, "1.000", ""},
    {"outputOnSendsOut1", opOutputOn, false, Field::Edit5, "0.000", "", {"OUT1"}, false,
     opOutputOn, "", ""},
    {"outputOffSendsOut0", opOutputOff, false, Field::Edit5, "0.000", "", {"OUT0"}, false,
     opOutputOff, "", ""},
    {"independentOffSendsAndRemembers", opTrackIndep, false, Field::Edit5, "0.000", "",
     {"TRACK0"}, false, opTrackIndep, "", "TRACK0"},
    {"parallelOffSendsAndRemembers", opTrackParallel, false, Field::Edit5, "0.000", "",
     {"TRACK2"}, false, opTrackParallel, "", "TRACK2"},
    {"seriesOffSendsAndRemembers", opTrackSeries, false, Field::Edit5, "0.000", "",
     {"TRACK1"}, false, opTrackSeries, "", "TRACK1"},
    {"recallIsNeverDispatched", opRecall, false, Field::Edit5, "0.000", "", {}, false,
     opRecall, "", ""},
    {"unknownCodeDoesNothing", 17, false, Field::Edit5, "0.000", "", {}, false, 17, "", ""},
    {"idleDoesNothing", opIdle, true, Field::Edit5, "1.000", "", {}, false, opIdle, "", ""},
};
// clang-format on

class Dispatch : public ControlFixture, public ::testing::WithParamInterface<DispatchRow>
{
};

// A held-value text of a row as the record holds it: "" is not known.
std::optional<double> Held(const char *text)
{
    return *text ? std::optional<double>(StrToFloat(text)) : std::nullopt;
}

// Sets up the row's state, runs its code once and checks the wire and the record together, so a
// line sent without being remembered, or remembered without being sent, fails the row.
TEST_P(Dispatch, SendsDefersAndRemembersByCode)
{
    const DispatchRow &row = GetParam();
    ControlState.OutputOn = row.outputOn;
    Type(row.field, row.fieldText);
    // Tests whether the optional has a value, not whether the number is nonzero, so a held 0 would
    // still be recorded.
    if (const auto held = Held(row.held))
        ControlState.SetHeldSetpoint(row.field, *held);
    RunHandler([&] { RunOperation(row.op); });
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(ControlState.PendingSetpoint.Any(), row.pending);
    EXPECT_EQ(ControlState.OpCode, row.opAfter);
    // Compares optional numbers, so "not known" matches only "not known", and the number of
    // decimals in the row's text does not matter.
    EXPECT_EQ(ControlState.HeldSetpoint(row.field), Held(row.heldAfter));
    EXPECT_EQ(ControlState.TrackCommand, row.trackAfter);
    EXPECT_EQ(ControlState.OutputOn, row.outputOn);
    EXPECT_TRUE(panel.errorBoxes.empty());
    EXPECT_TRUE(panel.exceptionBoxes.empty());
}

// The row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Dispatch, ::testing::ValuesIn(kDispatchRows),
                         [](const auto &info) { return std::string(info.param.name); });

// The first run sends the line and records 12 as held; the second finds the same number held and
// sends nothing. A spin code would send both times, as the row spinSendsEvenWhatTheSupplyHolds
// shows.
TEST_F(Dispatcher, TypedEntryOfTheSameTextTwiceSendsOneLine)
{
    Type(Field::Edit5, "12.000");
    for (int i = 0; i < 2; ++i)
        RunHandler([] { RunOperation(opTypedVSet1); });
    EXPECT_EQ(Lines(), std::vector<std::string>{"VSET1:12."});
}

// Tracking makes channel 2 follow channel 1, so after a tracking mode the panel no longer knows
// channel 2's setpoints: the value it showed before, typed again, goes out.
TEST_F(Dispatcher, TrackingModeForgetsWhatChannelTwoHeld)
{
    ControlState.ModelIndex = 1;
    Type(Field::Edit7, "5.000");
    ControlState.SetHeldSetpoint(Field::Edit7, 5.0);
    ControlState.SetHeldSetpoint(Field::Edit8, 1.0);
    RunHandler([] { RunOperation(opTrackParallel); });
    // Going back to independent mode does not bring the forgotten values back.
    RunHandler([] { RunOperation(opTrackIndep); });
    EXPECT_FALSE(ControlState.HeldSetpoint(Field::Edit7));
    EXPECT_FALSE(ControlState.HeldSetpoint(Field::Edit8));
    // The same number as the 5.0 held before the modes. Had that value survived, the typed
    // comparison would drop the entry, so the VSET2 line at the end depends on the forgetting.
    Type(Field::Edit7, "5");
    RunHandler([] { PressEnter(Field::Edit7); });
    EXPECT_EQ(Lines(), (std::vector<std::string>{"TRACK2", "TRACK0", "VSET2:5."}));
}

TEST_F(Dispatcher, StartPollStartsAWorkerAndSendsNothingItself)
{
    ControlState.PollEnabled = true;
    RunHandler([] { RunOperation(opStartPoll); });
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(PollWorkerAlive());
    // The worker sends the cycle's first query after its pause.
    ASSERT_TRUE(WaitFor([&] { return !Lines().empty(); }));
    EXPECT_EQ(Lines().front(), "VOUT1?");
    // Shows that the query was written by the worker and not by the handler on the UI thread.
    EXPECT_NE(Stamps().front().thread, uiThread);
    ControlState.PollEnabled = false;
    EXPECT_TRUE(WaitPollWorkerIdle(kPollStepDeadlineMs));
}

// With the output on, a mode change switches polling off and holds its line back before sending it
// once. The output stays on in the record, and the mode is remembered for a later save.
TEST_F(Dispatcher, ModeWithOutputOnSilencesPollWaitsThenSends)
{
    ControlState.OutputOn = true;
    ControlState.PollEnabled = true;
    const auto start = Clock::now();
    RunHandler([] { RunOperation(opTrackParallel); });
    EXPECT_EQ(Lines(), std::vector<std::string>{"TRACK2"});
    EXPECT_FALSE(ControlState.PollEnabled);
    EXPECT_EQ(ControlState.TrackCommand, "TRACK2");
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_EQ(ControlState.OpCode, opTrackParallel);
    ASSERT_EQ(Stamps().size(), 1u);
    // The start is taken before the handler runs, and only a lower bound is checked, so a slow
    // machine cannot fail this.
    EXPECT_GE(Stamps()[0].time - start, std::chrono::milliseconds(500));
}

// The change at 100 ms falls inside the wait of at least 500 ms that the test above measures, and
// its timer can fire only because that wait serves the event queue. With the output still on
// afterwards one line goes out; with it off by then, the mode goes out twice.
TEST_F(Dispatcher, ModeIsSentAgainWhenTheOutputWentOffDuringTheWait)
{
    ControlState.OutputOn = true;
    // A status reply routed during the wait reported the output off.
    After(100, [] { ControlState.OutputOn = false; });
    RunHandler([] { RunOperation(opTrackSeries); });
    EXPECT_EQ(Lines(), (std::vector<std::string>{"TRACK1", "TRACK1"}));
    EXPECT_EQ(ControlState.TrackCommand, "TRACK1");
}

// The state before a save and the lines it must send. trackCommand is the last mode sent, which a
// save with the output on repeats before OUT0.
struct SaveRow
{
    const char *name;
    bool outputOn;
    const char *slot;
    const char *trackCommand;
    std::vector<std::string> lines;
};

// clang-format off
const SaveRow kSaveRows[] = {
    {"outputOffSendsTheSlotOnly", false, "3", "TRACK0", {"SAV3"}},
    {"outputOnRepeatsModeAndSwitchesOff", true, "3", "TRACK0", {"SAV3", "TRACK0", "OUT0"}},
    {"outputOnRepeatsTheLastModeSent", true, "1", "TRACK2", {"SAV1", "TRACK2", "OUT0"}},
    {"slotTextGoesOutAsTyped", false, "x 9", "TRACK0", {"SAVx 9"}},
};
// clang-format on

class Save : public ControlFixture, public ::testing::WithParamInterface<SaveRow>
{
};

// Checks a save from both output states. Either way it must end idle, with output and polling off
// and the caption at OFF; the rows differ in the lines sent and in whether the readouts are
// emptied.
TEST_P(Save, ClosesTheDialogSendsAndIdles)
{
    const SaveRow &row = GetParam();
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        Type(f, "1.234");
    panel.saveSlot = row.slot;
    panel.outputCaption = row.outputOn ? "ON" : "OFF";
    ControlState.TrackCommand = row.trackCommand;
    ControlState.OutputOn = row.outputOn;
    ControlState.PollEnabled = row.outputOn;
    // Set beforehand so that the last two checks can tell if the save touched them.
    ControlState.ReplyMode = rmMonitor;
    ControlState.ReplyCount = 4;
    RunHandler([] { ClickSaveOk(); });
    EXPECT_TRUE(panel.saveClosed);
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_FALSE(ControlState.PollEnabled);
    EXPECT_EQ(panel.outputCaption, "OFF");
    // Only a save that switches the output off empties the readouts; with the output already off,
    // the 1.234 typed above must still be there.
    const std::string readout = row.outputOn ? "" : "1.234";
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4}) {
        EXPECT_EQ(panel.FieldText(f), readout);
    }
    // A save leaves the routing as it was.
    EXPECT_EQ(ControlState.ReplyMode, rmMonitor);
    EXPECT_EQ(ControlState.ReplyCount, 4);
}

INSTANTIATE_TEST_SUITE_P(Rows, Save, ::testing::ValuesIn(kSaveRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A field's text and the number as it must appear after the colon of a setpoint command.
struct FormatRow
{
    const char *name;
    const char *text;
    const char *wire;
};

// clang-format off
const FormatRow kFormatRows[] = {
    {"wholeVoltsGetAPoint", "12.000", "12."},
    {"zeroGetsAPoint", "0.000", "0."},
    {"trailingZerosGo", "5.250", "5.25"},
    {"smallestStepStays", "0.001", "0.001"},
    {"twoDecimalWhole", "30.00", "30."},
    {"integerText", "1", "1."},
    {"voltageLimit", "32.000", "32."},
    {"blanksAround", "  5 ", "5."},
    {"leadingPoint", ".5", "0.5"},
    {"trailingPoint", "1.", "1."},
    {"negativeZeroIsZero", "-0.000", "0."},
    {"tenThousandthStaysFixed", "0.0001", "0.0001"},
    {"exponentExpanded", "1e3", "1000."},
    {"fifteenSignificantDigits", "3.14159265358979323", "3.14159265358979"},
    {"fifteenDigitInteger", "123456789012345", "123456789012345."},
    {"belowTenToTheFifteenIsFixed", "1e14", "100000000000000."},
    {"negativeFraction", "-2.5", "-2.5"},
    {"negativeInteger", "-3", "-3."},
};
// clang-format on

class SetpointWireForm : public ::testing::TestWithParam<FormatRow>
{
};

// The text is read as a number and written anew with up to fifteen significant digits and no
// exponent, so 5.250 becomes 5.25 and 1e3 becomes 1000 with a point added. A whole number always
// ends in a point.
TEST_P(SetpointWireForm, MatchesTheGeneralFormWithIntegersPointed)
{
    EXPECT_EQ(FormatSetpoint(GetParam().text), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetpointWireForm, ::testing::ValuesIn(kFormatRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Catches the exception by hand in order to compare its message. FAIL returns from the test, so a
// text that is wrongly accepted does not reach the handler below.
TEST(SetpointWireFormErrors, NonNumberFailsTheStrictConversion)
{
    try {
        FormatSetpoint("1..2");
        FAIL() << "formatted a non-number";
    } catch (const ConversionError &e) {
        EXPECT_STREQ(e.what(), "'1..2' is not a valid floating point value");
    }
}

// Fills all eight fields, so that clearing too many shows as well as clearing too few. The loops
// rely on the Field values 1 to 4 being the readouts and 5 to 8 the setpoints.
TEST_F(Dispatcher, ClearReadoutsEmptiesTheFourReadoutsOnly)
{
    for (int f = 1; f <= 8; ++f)
        Type(static_cast<Field>(f), "2.000");
    ClearReadouts();
    for (int f = 1; f <= 8; ++f) {
        const std::string expected = f <= 4 ? "" : "2.000";
        EXPECT_EQ(panel.FieldText(static_cast<Field>(f)), expected) << f;
    }
}

} // namespace
