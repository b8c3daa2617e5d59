// SPDX-License-Identifier: GPL-3.0-or-later
// The front panel's inputs driven like a user would: typed setpoints through real key events,
// the spinners, the mode radios and the output button, with the wire captured.

#include "tests/ui/BoxAnswerer.h"
#include "tests/ui/WindowsFixture.h"

#include "control/Init.h"
#include "ui/UpDown.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <ostream>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The model is picked through the menu's own action, so the form's handling of that action runs
// too. Precondition: model is 1, 2 or 3, because it indexes the three names as model - 1, so 3
// triggers TesmoC1.
void SelectModelFromMenu(TForm1 &form, int model)
{
    const char *const items[] = {"TesmoA1", "TesmoB1", "TesmoC1"};
    Named<QAction>(form, QString::fromLatin1(items[model - 1])).trigger();
}

// ---- Typed entry ------------------------------------------------------------------------------

struct TypedEntryCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there, with no spaces or dashes.
    const char *name;
    int model;
    // Object name of the input, "Edit5" to "Edit8". The test also reads the digit at index 4, so a
    // name of another shape would not work here.
    const char *field;
    const char *initial; // the field's text before typing, cursor at its end
    const char *held;    // what the supply holds for the field; "" when not known
    const char *keys;    // see TypeKeys
    const char *shown;   // the field's text afterwards
    const char *status3; // "-" is the marker status panel 3 holds before typing
    Lines lines;         // command lines sent
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails,
// instead of a dump of the struct's bytes. It has to stay in the namespace of the row type.
void PrintTo(const TypedEntryCase &row, std::ostream *os)
{
    *os << row.name;
}

// WindowsTest already is a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TypedEntryTest : public WindowsTest, public ::testing::WithParamInterface<TypedEntryCase>
{
};

TEST_P(TypedEntryTest, FieldStatusAndWireShowTheEntry)
{
    const TypedEntryCase &row = GetParam();
    EnablePanel1();
    // The limits and the decimals shown depend on the model, so it is set before anything is
    // typed: 4.50 in Edit8 is accepted on model 3, but lies beyond the 3.2 A of model 1.
    SelectModelFromMenu(Form1(), row.model);
    // Something a Ctrl+V could paste if it got through.
    QGuiApplication::clipboard()->setText(QStringLiteral("999"));
    QLineEdit &edit = Main<QLineEdit>(row.field);
    // setText bypasses the key handling and leaves the cursor at the end, so a backspace typed
    // next takes the last character: 2.75 becomes 2.7.
    edit.setText(QString::fromLatin1(row.initial));
    // An empty held value skips this call and leaves the supply's value unknown. Otherwise the
    // digit in the name picks the field: '5' - '0' is 5, so the enumerators of Field must match
    // the numbers in the names.
    if (*row.held)
        ControlState.SetHeldSetpoint(static_cast<Field>(row.field[4] - '0'), StrToFloat(row.held));
    // The marker tells a status panel that was left alone, "-", from one that was cleared, "".
    Form1().SetStatusText(StatusPanel::Panel3, "-");

    TypeKeys(edit, row.keys);

    EXPECT_EQ(edit.text().toStdString(), row.shown);
    EXPECT_EQ(Status(3), row.status3);
    // The whole list is compared, so a repeated or additional command fails the row as well as a
    // missing one.
    EXPECT_EQ(wire.Lines(), row.lines);
}

// In the keys, \r is Enter, \b Backspace, \x16 Ctrl+V, \x02 Home and \x7f Delete. Home and Delete
// turn "12" into "2", which Enter shows as 2.000. On the wire trailing zeros go but the point
// stays: 12.000 is sent as "12." and 2.700 as "2.7". A refused entry falls back to the held value,
// or to an empty field when none is known.
const TypedEntryCase kTypedEntries[] = {
    {"EnterNormalisesAndSendsVoltage", 1, "Edit5", "", "", "12\r", "12.000", "", {"VSET1:12."}},
    {"LetterInsertsNothingButPrompts", 1, "Edit5", "", "", "a", "", "Please press Enter key!", {}},
    {"Edit8LetterLeavesStatusAlone", 1, "Edit8", "", "", "a", "", "-", {}},
    {"Edit8DigitPrompts", 1, "Edit8", "", "", "1", "1", "Please press Enter key!", {}},
    {"DigitsWithoutEnterSendNothing",
     1,
     "Edit6",
     "",
     "",
     "1.5",
     "1.5",
     "Please press Enter key!",
     {}},
    {"Model3CurrentKeepsItsValue", 3, "Edit8", "", "", "4.50\r", "4.50", "", {"ISET2:4.5"}},
    {"Model1CurrentOverLimitShowsTheSupplysValue",
     1,
     "Edit8",
     "",
     "1.000",
     "4.50\r",
     "1.000",
     "4.50 A is beyond 3.2 A",
     {}},
    {"VoltageOverLimitShowsTheSupplysValue",
     1,
     "Edit7",
     "",
     "5.000",
     "33\r",
     "5.000",
     "33 V is beyond 32 V",
     {}},
    {"VoltageAtLimitIsAccepted", 1, "Edit7", "", "", "32\r", "32.000", "", {"VSET2:32."}},
    {"TwoPointsShowTheSupplysValue",
     1,
     "Edit5",
     "",
     "5.000",
     "1..2\r",
     "5.000",
     "1..2 is not a number",
     {}},
    {"RefusedWithTheSupplysValueUnknownLeavesTheFieldEmpty",
     1,
     "Edit5",
     "",
     "",
     "33\r",
     "",
     "33 V is beyond 32 V",
     {}},
    {"CtrlVIsDiscarded", 1, "Edit5", "", "", "1\x16", "1", "Please press Enter key!", {}},
    {"BackspaceEdits", 1, "Edit6", "2.75", "", "\b\r", "2.700", "", {"ISET1:2.7"}},
    {"HomeAndDeletePassUntouched", 1, "Edit5", "12", "", "\x02\x7f\r", "2.000", "", {"VSET1:2."}},
    {"UnchangedEntryIsNotSentAgain", 1, "Edit5", "", "", "5\r\r", "5.000", "", {"VSET1:5."}},
    {"ValueTheSupplyHoldsIsNotSent", 1, "Edit5", "", "5", "5.0\r", "5.000", "", {}},
};

// The row's name replaces the index in the test's name, so a single row can be run by a filter
// ending in, say, /BackspaceEdits.
INSTANTIATE_TEST_SUITE_P(Fields, TypedEntryTest, ::testing::ValuesIn(kTypedEntries),
                         [](const auto &info) { return std::string(info.param.name); });

using SetpointKeyboardTest = WindowsTest;

// The filter on the field is what stops Ctrl+V: a plain field pastes here.
TEST_F(SetpointKeyboardTest, CtrlVPastesIntoAPlainFieldButNotIntoASetpoint)
{
    EnablePanel1();
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    QLineEdit plain;
    QTest::keyClick(&plain, Qt::Key_V, Qt::ControlModifier);
    // The control for the loop below: if the clipboard or the shortcut did not work here, the
    // setpoint fields would stay empty for the wrong reason, so the test stops.
    ASSERT_EQ(plain.text(), "7");
    for (const char *name : {"Edit5", "Edit6", "Edit7", "Edit8"}) {
        QLineEdit &edit = Main<QLineEdit>(name);
        edit.setText(QString());
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        // Shift+Insert is a second shortcut for paste and has to be stopped as well; the check
        // after it covers both.
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(edit.text(), "") << name;
    }
}

// The poll's readback leaves a field alone only while the user is typing into it.
TEST_F(SetpointKeyboardTest, FieldCountsAsEditedOnlyWhileFocusedWithTheUsersTyping)
{
    EnablePanel1();
    // FieldEdited depends on keyboard focus, which a field in a hidden window does not get.
    Form1().show();
    QLineEdit &edit6 = Main<QLineEdit>("Edit6");
    QTest::mouseClick(&edit6, Qt::LeftButton);
    EXPECT_FALSE(Form1().FieldEdited(Field::Edit6)) << "focus alone is no typing";
    QTest::keyClicks(&edit6, QStringLiteral("1"));
    EXPECT_TRUE(Form1().FieldEdited(Field::Edit6));
    EXPECT_FALSE(Form1().FieldEdited(Field::Edit5));
    // The field keeps the focus here, so the change in the next check comes from the panel's write
    // alone.
    SetField(Field::Edit6, "2.000");
    EXPECT_FALSE(Form1().FieldEdited(Field::Edit6)) << "the panel wrote it since";
    QTest::keyClicks(&edit6, QStringLiteral("5"));
    // Typing after the panel's write counts as editing again. Without this being true, the last
    // check would not show that leaving the field ended it.
    ASSERT_TRUE(Form1().FieldEdited(Field::Edit6));
    QTest::mouseClick(&Main<QLineEdit>("Edit5"), Qt::LeftButton);
    EXPECT_FALSE(Form1().FieldEdited(Field::Edit6)) << "the user left the field";
}

// ---- Spinners ---------------------------------------------------------------------------------

struct SpinnerCase
{
    const char *name;
    int model;
    // 1 to 4. Pair n is the spinner UpDown n beside the field Edit n + 4: pair 3 is UpDown3 with
    // Edit7, the voltage of channel 2.
    int pair;
    const char *initial;
    bool up;
    const char *shown;
    Lines lines;
};

void PrintTo(const SpinnerCase &row, std::ostream *os)
{
    *os << row.name;
}

class SpinnerTest : public WindowsTest, public ::testing::WithParamInterface<SpinnerCase>
{
};

TEST_P(SpinnerTest, ArrowStepsItsOwnFieldAndSendsIt)
{
    const SpinnerCase &row = GetParam();
    EnablePanel1();
    SelectModelFromMenu(Form1(), row.model);
    QLineEdit &edit = Main<QLineEdit>(QStringLiteral("Edit%1").arg(row.pair + 4));
    edit.setText(QString::fromLatin1(row.initial));
    TUpDown &spinner = Main<TUpDown>(QStringLiteral("UpDown%1").arg(row.pair));

    QTest::mouseClick(row.up ? spinner.UpButton() : spinner.DownButton(), Qt::LeftButton);

    EXPECT_EQ(edit.text().toStdString(), row.shown);
    EXPECT_EQ(wire.Lines(), row.lines);
    // The position counts clicks around 16000 and does not follow the field's value: it moves by
    // one even in the rows where the field stays at its limit.
    EXPECT_EQ(spinner.Position(), row.up ? 16001 : 15999);
}

const SpinnerCase kSpinners[] = {
    {"UpDown1StepsChannel1Voltage", 1, 1, "1.000", true, "1.001", {"VSET1:1.001"}},
    {"UpDown2StepsChannel1Current", 1, 2, "1.000", true, "1.001", {"ISET1:1.001"}},
    {"UpDown3StepsChannel2Voltage", 1, 3, "1.000", true, "1.001", {"VSET2:1.001"}},
    {"UpDown4StepsChannel2Current", 1, 4, "1.000", true, "1.001", {"ISET2:1.001"}},
    {"DownStepsChannel2Voltage", 1, 3, "1.000", false, "0.999", {"VSET2:0.999"}},
    {"UpReachesVoltageLimit", 1, 1, "31.999", true, "32.000", {"VSET1:32."}},
    {"UpAtVoltageLimitSendsUnchanged", 1, 1, "32.000", true, "32.000", {"VSET1:32."}},
    {"DownAtZeroSendsUnchanged", 2, 2, "0.00", false, "0.00", {"ISET1:0."}},
    {"Model3CurrentStepsOnce", 3, 4, "1.00", true, "1.01", {"ISET2:1.01"}},
};

INSTANTIATE_TEST_SUITE_P(Pairs, SpinnerTest, ::testing::ValuesIn(kSpinners),
                         [](const auto &info) { return std::string(info.param.name); });

using SpinnerFailureTest = WindowsTest;

TEST_F(SpinnerFailureTest, FieldHoldingNoNumberStepsFromTheSupplysValueWithoutABox)
{
    EnablePanel1();
    QLineEdit &edit = Main<QLineEdit>("Edit5");
    // Created before the first click, so that a box opened by either click would turn up in
    // Seen(), which must be empty at the end.
    BoxAnswerer answerer;
    // Before the supply's value is known: nothing to step from, and nothing goes out.
    edit.setText(QString());
    TypeKeys(edit, "1..2");
    QTest::mouseClick(Main<TUpDown>("UpDown1").UpButton(), Qt::LeftButton);
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(Status(3), "Supply value not known");
    // The raw bytes are checked, so that even an unfinished command would be noticed.
    EXPECT_EQ(wire.Bytes(), "");

    // With 5 V known, the same unreadable text gives a step from the supply's value: 5.000 plus
    // 0.001 is 5.001. The status names the text that was dropped.
    ControlState.SetHeldSetpoint(Field::Edit5, 5.0);
    TypeKeys(edit, "1..2");
    QTest::mouseClick(Main<TUpDown>("UpDown1").UpButton(), Qt::LeftButton);
    EXPECT_EQ(edit.text(), "5.001");
    EXPECT_EQ(Status(3), "1..2 is not a number");
    EXPECT_EQ(wire.Lines(), Lines{"VSET1:5.001"});
    EXPECT_TRUE(answerer.Seen().empty());
}

// ---- Mode radios and output button ------------------------------------------------------------

using ModeAndOutputTest = WindowsTest;

TEST_F(ModeAndOutputTest, UserCheckingParallelSendsModeAndLocksChannel2)
{
    EnablePanel1();
    QTest::mouseClick(&Main<QRadioButton>("RadioButton2"), Qt::LeftButton);
    EXPECT_TRUE(Main<QRadioButton>("RadioButton2").isChecked());
    EXPECT_EQ(wire.Lines(), Lines{"TRACK2"});
    EXPECT_EQ(ControlState.TrackCommand, "TRACK2");
    for (const char *name : {"Edit5", "Edit6", "UpDown1", "UpDown2"})
        EXPECT_TRUE(Main<QWidget>(name).isEnabled()) << name;
    // In this mode both inputs of channel 2 are locked, voltage and current, each with its
    // spinner.
    for (const char *name : {"Edit7", "Edit8", "UpDown3", "UpDown4"})
        EXPECT_FALSE(Main<QWidget>(name).isEnabled()) << name;
}

TEST_F(ModeAndOutputTest, UserCheckingTrackLocksOnlyChannel2Voltage)
{
    EnablePanel1();
    QTest::mouseClick(&Main<QRadioButton>("RadioButton3"), Qt::LeftButton);
    EXPECT_EQ(wire.Lines(), Lines{"TRACK1"});
    EXPECT_FALSE(Main<QWidget>("Edit7").isEnabled());
    EXPECT_FALSE(Main<QWidget>("UpDown3").isEnabled());
    EXPECT_TRUE(Main<QWidget>("Edit8").isEnabled());
    EXPECT_TRUE(Main<QWidget>("UpDown4").isEnabled());
    // Going back to the first mode has to undo the lock, not only send its command.
    QTest::mouseClick(&Main<QRadioButton>("RadioButton1"), Qt::LeftButton);
    // The capture keeps growing through the test, so both commands are expected in order. The
    // outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(wire.Lines(), (Lines{"TRACK1", "TRACK0"}));
    EXPECT_TRUE(Main<QWidget>("Edit7").isEnabled());
}

TEST_F(ModeAndOutputTest, ClickingTheCheckedRadioRunsNothing)
{
    EnablePanel1();
    // RadioButton1 is already checked on the fresh form, so the click changes no state and must
    // not send TRACK0 again.
    QTest::mouseClick(&Main<QRadioButton>("RadioButton1"), Qt::LeftButton);
    EXPECT_EQ(wire.Bytes(), "");
}

TEST_F(ModeAndOutputTest, CheckRadioFromTheControlRunsNoHandler)
{
    EnablePanel1();
    FrontPanel &panel = windows->Form1;
    panel.CheckRadio(Radio::RadioButton3);
    EXPECT_TRUE(panel.IsRadioChecked(Radio::RadioButton3));
    EXPECT_FALSE(panel.IsRadioChecked(Radio::RadioButton1));
    EXPECT_EQ(wire.Bytes(), "");
    // A user's click on RadioButton3 disables Edit7, so a field still enabled shows that the
    // handler did not run.
    EXPECT_TRUE(Main<QWidget>("Edit7").isEnabled());
}

TEST_F(ModeAndOutputTest, OutputButtonSwitchesOnAndOff)
{
    EnablePanel1();
    QPushButton &output = Main<QPushButton>("BitBtn4");
    QTest::mouseClick(&output, Qt::LeftButton);
    EXPECT_EQ(output.text(), "ON");
    EXPECT_TRUE(ControlState.OutputOn);
    // front() on an empty vector is undefined, so the test must stop here if nothing was sent.
    ASSERT_FALSE(wire.Lines().empty());
    // Only the first line is compared, because other traffic may follow OUT1 once the output is
    // on.
    EXPECT_EQ(wire.Lines().front(), "OUT1");

    QTest::mouseClick(&output, Qt::LeftButton);
    EXPECT_EQ(output.text(), "OFF");
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(wire.Lines().back(), "OUT0");
    // Switching the output on can leave the poll worker busy, so the test waits for it before the
    // fixture is torn down.
    EXPECT_TRUE(WaitPollWorkerIdle(10000));
}

} // namespace
