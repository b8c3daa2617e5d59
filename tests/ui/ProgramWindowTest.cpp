// SPDX-License-Identifier: GPL-3.0-or-later
// The program window with the real windows, the port a capture: View → "Program…" makes it on
// first use as a window of its own beside the main one; the cells the mode does not let the user
// set are not offered and follow the mode; a row that cannot be sent blocks Start and is shown;
// files refused or unreadable leave the table as it was; Save then Open gives the rows back; a
// ramp through the window's seam appends its rows; and typing into a setpoint field pauses a
// program.

#include "tests/program/ProgramSteps.h"
#include "tests/ui/FileChecks.h"
#include "tests/ui/WindowsFixture.h"

#include "control/Init.h"
#include "program/ProgramCsv.h"
#include "ui/ProgramWindow.h"
#include "ui/RampDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

// Builds one row as text in the table's column order. A cell left out is a null QString, which
// QString's == holds equal to the empty text of a blank cell, so short calls compare with rows
// read back.
ProgramRowCells Cells(QString duration, QString v1, QString i1 = {}, QString v2 = {},
                      QString i2 = {}, StepOutput output = StepOutput::Unchanged)
{
    return ProgramRowCells{duration, v1, i1, v2, i2, output};
}

// Binary mode writes the line ends just as given. The stream is a temporary, so the file is
// flushed and closed when the statement ends, before a test lets the window open it.
void WriteText(const QString &path, const std::string &text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Drives the program window as a user does: a test gets it from Open(), fills it with SetRows or
// from a file, then clicks its buttons. Files are picked by setting chosen before the click, so no
// file dialog has to be answered.
class ProgramWindow : public WindowsTest
{
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        // Set after the base's SetUp, so that nothing done there replaces it. The rows of 33 V
        // that are refused as beyond 32 V are checked under this index.
        ControlState.ModelIndex = 1;
        // Independent mode, in which all four setpoint cells can be set; tests that fill CH2 cells
        // count on it. A test of another mode changes it itself.
        ControlState.TrackCommand = "TRACK0";
    }

    // Goes through the menu action, so the window is made the way the program makes it. It throws
    // when there is none because ASSERT_* needs a function returning void; the exception still
    // fails the test.
    TProgramWindow &Open()
    {
        Main<QAction>("Program1").trigger();
        TProgramWindow *window = windows->Programs.Window();
        if (!window)
            throw std::runtime_error("no program window");
        // Open and Save get the same answer. Tests set chosen after this call, and the choosers
        // answer with the value it has when they are asked.
        window->SetFileChoosers(AnswerWith(chosen, offered), AnswerWith(chosen, offered));
        return *window;
    }
    template <class T> T &In(TProgramWindow &window, const char *name)
    {
        return Named<T>(window, QString::fromLatin1(name));
    }
    // Sends mouse events instead of calling click() on a button, so a disabled widget does not
    // react, just as for a user.
    void Click(QWidget &widget) { QTest::mouseClick(&widget, Qt::LeftButton); }
    QTableWidget &Table(TProgramWindow &window) { return In<QTableWidget>(window, "ProgramTable"); }
    ProgramRunner &Runner() { return windows->Programs.Runner(); }

    QTemporaryDir dir;
    // The path the file choosers answer with; set it before clicking Open or Save.
    QString chosen;
    // The names the window suggested when it asked for a file, one added for each time of asking.
    QStringList offered;
};

TEST_F(ProgramWindow, TheMenuItemMakesAWindowOfItsOwnOnFirstUse)
{
    const QMenu &view = Main<QMenu>("View1");
    QStringList names;
    for (const QAction *a : view.actions())
        names << a->objectName();
    // The whole list is compared, so an item added to this menu or moved in it has to be entered
    // here too.
    EXPECT_EQ(names, (QStringList{"oolbar1", "StatusBar2", "Trend1", "Program1"}));
    EXPECT_EQ(Main<QAction>("Program1").text(), QString::fromUtf8("Program\u2026"));
    // Checked before Open(), which would make the window. The loop below also looks for a window
    // that exists without the owner telling of it.
    EXPECT_EQ(windows->Programs.Window(), nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "Program");

    TProgramWindow &window = Open();
    // The frame positions compared below mean something only once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.isWindow());
    // Without a parent the window is not kept above the main window and does not go away when that
    // is hidden.
    EXPECT_EQ(window.parentWidget(), nullptr);
    EXPECT_EQ(window.windowTitle(), "Program");
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
    EXPECT_TRUE(Form1().isEnabled());
    // Beside the main window, level with it, as far right as the screen lets it (the offscreen
    // screen is too narrow for it to clear the main window).
    EXPECT_EQ(window.frameGeometry().top(), Form1().frameGeometry().top());
    EXPECT_GT(window.frameGeometry().left(), Form1().frameGeometry().left());
    QStringList headers;
    // The duration is column 0, so the four setpoints are columns 1 to 4; the mode test below
    // relies on that offset.
    for (int c = 0; c < Table(window).columnCount(); ++c)
        headers << Table(window).horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Duration (s)", "CH1 V", "CH1 A", "CH2 V", "CH2 A", "Output"}));
    // The main window's dialogs disable the main window alone.
    Form1().SetMainEnabled(false);
    EXPECT_TRUE(window.isEnabled());
    Form1().SetMainEnabled(true);
    // Asked again: the same window.
    window.hide();
    Main<QAction>("Program1").trigger();
    // The same address shows that hiding kept the window and the menu item showed it again,
    // instead of making a second one.
    EXPECT_EQ(windows->Programs.Window(), &window);
    EXPECT_TRUE(window.isVisible());
}

struct ModeCase
{
    const char *name;
    // The command to set, or null when the test looks it up by the case's name.
    const char *track;
    // Entry k is about table column k + 1, since column 0 is the duration.
    bool offered[4]; // CH1 V, CH1 A, CH2 V, CH2 A
};

// Parallel takes both CH2 cells away, series only the CH2 voltage: there the CH2 current can still
// be set.
const ModeCase kModeCases[] = {
    {"Independent", "TRACK0", {true, true, true, true}},
    {"Parallel", nullptr, {true, true, false, false}},
    {"Series", nullptr, {true, true, false, true}},
};

class ProgramWindowMode : public ProgramWindow, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ProgramWindowMode, CellsTheModeDoesNotLetTheUserSetAreNotOfferedAndFollowIt)
{
    const ModeCase &c = GetParam();
    // A case without a command of its own is taken as parallel if it has that name and as series
    // otherwise, so a new case for another mode must bring its command.
    const std::string track = c.track                             ? c.track
                              : std::string(c.name) == "Parallel" ? TrackCommandFor(opTrackParallel)
                                                                  : TrackCommandFor(opTrackSeries);
    TProgramWindow &window = Open();
    // Filled in while the mode is still independent, so that all five cells hold a value and the
    // end of the test can tell whether a change of mode lost one.
    window.SetRows({Cells("1", "5", "1", "3", "0.5")});
    // A cell counts as offered only with both flags: an editable item that is disabled cannot be
    // edited either.
    const auto offered = [&](int row, int column) {
        return Table(window).item(row, column)->flags().testFlag(Qt::ItemIsEditable) &&
               Table(window).item(row, column)->flags().testFlag(Qt::ItemIsEnabled);
    };
    const auto matches = [&](int row) {
        for (int k = 0; k < 4; ++k) {
            if (offered(row, k + 1) != c.offered[k])
                return false;
        }
        // The duration belongs to no channel and must stay offered in each of the modes.
        return offered(row, 0);
    };
    // A mode change the panel makes anywhere: the window follows it while shown.
    ControlState.TrackCommand = track;
    // Only the shared state was changed and the window was not told, so it has to notice by
    // itself; hence a wait and not a plain check. The independent case passes at once.
    ASSERT_TRUE(WaitUntil([&] { return matches(0); }));
    // A row added meanwhile is offered the same.
    Click(In<QPushButton>(window, "ProgramAddRow"));
    ASSERT_EQ(Table(window).rowCount(), 2);
    // No wait here: the new row must have the right cells from the start, not only after the next
    // change of mode.
    EXPECT_TRUE(matches(1));
    // Back to independent: every cell again, the values kept.
    ControlState.TrackCommand = "TRACK0";
    ASSERT_TRUE(WaitUntil([&] {
        for (int column = 0; column < 5; ++column) {
            if (!offered(0, column))
                return false;
        }
        return true;
    }));
    // In parallel mode the "3" and "0.5" of CH2 were not offered, yet they must still be in the
    // table when the mode comes back.
    EXPECT_EQ(window.Rows()[0], Cells("1", "5", "1", "3", "0.5"));
}

// The prefix is empty, so the case's name alone tells the tests apart. GoogleTest wants such names
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(, ProgramWindowMode, ::testing::ValuesIn(kModeCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadStartCase
{
    const char *name;
    // Put into the table as text, so a case can hold what is no number at all.
    std::vector<ProgramRowCells> rows;
    bool parallel;
    // The whole message. It counts rows from 1 while selected counts from 0, so "Row 2" goes with
    // 1.
    const char *shown;
    int selected; // the row selected, 0-based; -1 none
};

// Good rows before the bad one show that the number is really counted: in TooShort two rows of 1 s
// pass and the 0.5 s of the third gives "Row 3" and selection 2. In NotInTheMode the 3 V would be
// fine in independent mode; only the mode makes it wrong.
const BadStartCase kBadStartCases[] = {
    {"NotANumber",
     {Cells("1", "5"), Cells("1", "five")},
     false,
     "Program not started: Row 2: CH1 voltage \"five\" is not a number",
     1},
    {"BeyondTheModel",
     {Cells("1", "33")},
     false,
     "Program not started: Row 1: CH1 33 V is beyond 32 V",
     0},
    {"TooShort",
     {Cells("1", "5"), Cells("1", "5"), Cells("0.5", "5")},
     false,
     "Program not started: Row 3: Duration below 1 s",
     2},
    {"NotInTheMode",
     {Cells("1", "5", "", "3")},
     true,
     "Program not started: Row 1: CH2 voltage is not set in parallel mode",
     0},
    {"NoRows", {}, false, "Program not started: The program has no steps", -1},
};

class ProgramWindowBadStart : public ProgramWindow,
                              public ::testing::WithParamInterface<BadStartCase>
{
};

TEST_P(ProgramWindowBadStart, IsRefusedWithTheRowShownAndNothingSent)
{
    const BadStartCase &c = GetParam();
    // Done as in the tests whose programs do start, so that here the rows are what keeps the
    // program from starting.
    EnablePanel1();
    // The mode is set before the window is made, so the rows go into a table that is already in
    // parallel mode.
    if (c.parallel)
        ControlState.TrackCommand = TrackCommandFor(opTrackParallel);
    TProgramWindow &window = Open();
    window.SetRows(c.rows);
    Click(In<QPushButton>(window, "ProgramStart"));
    EXPECT_EQ(window.Problem().toStdString(), c.shown);
    EXPECT_EQ(In<QLabel>(window, "ProgramProblem").text().toStdString(), c.shown);
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Idle);
    // An empty program has no row to point at, so the current row is left unchecked.
    if (c.selected >= 0) {
        EXPECT_EQ(Table(window).currentRow(), c.selected);
    }
    // Start has to stay usable, so that the user can correct the row and click again.
    EXPECT_TRUE(In<QPushButton>(window, "ProgramStart").isEnabled());
    // The refused text stays in its cell, "five" included, for the user to correct.
    EXPECT_EQ(window.Rows(), c.rows);
    // That nothing is sent cannot be waited for, so the event loop gets 300 ms in which a command
    // would show up.
    QTest::qWait(300);
    EXPECT_EQ(wire.Lines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(, ProgramWindowBadStart, ::testing::ValuesIn(kBadStartCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProgramWindow, AFileRefusedOrUnreadableLeavesTheTableAsItWasAndSaysWhy)
{
    EnablePanel1();
    TProgramWindow &window = Open();
    // Blank cells and a CH2 value are among them, so a table cleared or filled anew would not
    // compare equal.
    const std::vector<ProgramRowCells> rows{Cells("2", "1.5", "0.1"), Cells("3", "", "", "4")};
    window.SetRows(rows);
    const QString beyond = dir.filePath("beyond.csv");
    // The first two rows are good and the third is not, so a window that filled the table while
    // reading would be caught. Rows are counted without the header: the fourth line of the file is
    // row 3.
    WriteText(beyond, std::string(kProgramCsvHeader) + "\n1,5,,,,\n1,6,,,,on\n1,33,,,,\n");
    const QString malformed = dir.filePath("malformed.csv");
    // Semicolons and a header of two columns are accepted, as the refusal expected below is about
    // the duration in the second row and not about the header.
    WriteText(malformed, "duration_s;vset1_V\n1;5\nsoon;6\n");
    const QString missing = dir.filePath("missing.csv");
    // Beyond the bounds: read no further than them, and refused.
    const QString large = dir.filePath("large.csv");
    // The one row in it is good and the rest is blanks, so the size alone is the reason to refuse
    // it.
    WriteText(large, std::string(kProgramCsvHeader) + "\n1,5,,,,\n" +
                         std::string(5 * kMaxProgramFileBytes, ' ') + "\n");
    const QString many = dir.filePath("many.csv");
    std::string manyRows = "duration_s\n";
    // Running up to and including the limit writes one row too many. At two bytes a row, 10001
    // rows and the header come to 20013 bytes, far below the size limit, so it is the row limit
    // that is met.
    for (size_t k = 0; k <= kMaxProgramRows; ++k)
        manyRows += "1\n";
    WriteText(many, manyRows);
    const QString longHeader = dir.filePath("header.csv");
    // The message quotes the unknown column, so a name of 100000 letters must be cut: 40 letters
    // and an ellipsis are expected.
    WriteText(longHeader, "duration_s," + std::string(100000, 'h') + "\n1\n");
    const struct
    {
        QString path;
        // The start of the message. For the folder it ends after the colon, leaving the system's
        // reason open.
        std::string shown;
    } cases[] = {
        {beyond, "Row 3: CH1 33 V is beyond 32 V"},
        {malformed, "Row 2: duration \"soon\" is not a number of seconds"},
        {missing, "Cannot read " + missing.toStdString() + ": No such file or directory"},
        {large, "Not a program: the file is larger than 1 MiB"},
        {many, "Not a program: more than 10000 rows"},
        {longHeader, "Not a program: no column is called \"" + std::string(40, 'h') + "\u2026\""},
        {dir.path(), "Cannot read " + dir.path().toStdString() + ": "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Empties the last message, so that the wait below ends on this file's own text and not on
        // that of the file before.
        In<QLabel>(window, "ProgramProblem").clear();
        chosen = c.path;
        Click(In<QPushButton>(window, "ProgramOpen"));
        // The outcome may come after the click has returned, so it is waited for.
        ASSERT_TRUE(WaitUntil([&] { return !window.Problem().isEmpty(); }));
        // Finding the text at position 0 means that the message starts with it; what follows is
        // not compared.
        EXPECT_EQ(window.Problem().toStdString().rfind(c.shown, 0), 0u)
            << window.Problem().toStdString();
        // Checked after each file, so the case that spoiled the table is the one named in the
        // trace.
        EXPECT_EQ(window.Rows(), rows);
    }
    EXPECT_EQ(wire.Lines(), std::vector<std::string>{});
}

// The most rows a file may hold fill the table, each with its output choice, which the user can
// still change in the cell.
TEST_F(ProgramWindow, AFileOfTheMostRowsOpensAndItsOutputChoicesCanBeChanged)
{
    TProgramWindow &window = Open();
    std::string text = std::string(kProgramCsvHeader) + "\n";
    // In the order of StepOutput's values, since the checks below cast k % 3 to it: 0 unchanged, 1
    // on, 2 off.
    const char *const outputs[] = {"", "on", "off"};
    for (size_t k = 0; k < kMaxProgramRows; ++k)
        text += "1,5,,,," + std::string(outputs[k % 3]) + "\n";
    chosen = dir.filePath("most.csv");
    WriteText(chosen, text);
    Click(In<QPushButton>(window, "ProgramOpen"));
    ASSERT_TRUE(WaitUntil([&] { return window.Rows().size() == kMaxProgramRows; }));
    EXPECT_EQ(window.Problem(), "");
    const std::vector<ProgramRowCells> rows = window.Rows();
    // The first three rows cover each output choice, and the last one shows that the end of the
    // file arrived: 9999 % 3 is 0, unchanged.
    for (size_t k : {size_t{0}, size_t{1}, size_t{2}, kMaxProgramRows - 1})
        EXPECT_EQ(rows[k], Cells("1", "5", "", "", "", static_cast<StepOutput>(k % 3))) << k;
    QTableWidget &table = Table(window);
    const int output = static_cast<int>(ProgramColumn::Output);
    EXPECT_EQ(table.item(1, output)->text(), StepOutputText(StepOutput::On));

    // Row 1's output from unchanged to on, in the cell's own choice.
    table.setCurrentCell(0, output);
    // The cell's combo box exists only while the cell is edited, as a child of the table's
    // viewport, so editing must begin before the box is looked for.
    table.editItem(table.item(0, output));
    auto *box = table.viewport()->findChild<QComboBox *>(QStringLiteral("ProgramOutput"));
    ASSERT_NE(box, nullptr);
    // The editor must start from what the cell holds; the list's index is the enum's value.
    EXPECT_EQ(box->currentIndex(), static_cast<int>(StepOutput::Unchanged));
    // One step down goes from index 0, unchanged, to 1, on. The choice must reach Rows() without
    // Enter and without leaving the cell.
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return window.Rows()[0].output == StepOutput::On; }));
    EXPECT_EQ(table.item(0, output)->text(), StepOutputText(StepOutput::On));
    EXPECT_EQ(window.Rows()[1].output, StepOutput::On);
}

TEST_F(ProgramWindow, SaveThenOpenGivesTheRowsBack)
{
    TProgramWindow &window = Open();
    // Between them the rows hold fractions, blank cells on either channel and all three output
    // choices, the things a round trip could lose.
    const std::vector<ProgramRowCells> rows{Cells("1.5", "5", "1.25", "", "", StepOutput::On),
                                            Cells("60", "", "", "12", "0.3"),
                                            Cells("2", "0.001", "", "", "", StepOutput::Off)};
    window.SetRows(rows);
    chosen = dir.filePath("saved.csv");
    Click(In<QPushButton>(window, "ProgramSave"));
    // One click on Save asks for a name once.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].endsWith(".csv"));
    EXPECT_TRUE(QFileInfo(offered[0]).fileName().startsWith("psupanel-program-"));
    // Blank cells become empty fields, and an unchanged output is an empty last field, which is
    // why the second row ends in a comma.
    const std::string expected =
        std::string(kProgramCsvHeader) + "\n1.5,5,1.25,,,on\n60,,,12,0.3,\n2,0.001,,,,off\n";
    // Comparing the whole text inside the wait lets a file that is not there yet or only partly
    // written simply be looked at again.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(chosen) == expected; })) << ReadFile(chosen);

    // A single different row stands in the table before opening, so three rows can only have come
    // from the file.
    window.SetRows({Cells("9", "9")});
    Click(In<QPushButton>(window, "ProgramOpen"));
    ASSERT_TRUE(WaitUntil([&] { return window.Rows().size() == 3; }));
    EXPECT_EQ(window.Rows(), rows);
    EXPECT_EQ(window.Problem(), "");

    // A file that cannot be written says so.
    chosen = dir.filePath("missing/saved.csv");
    Click(In<QPushButton>(window, "ProgramSave"));
    ASSERT_TRUE(WaitUntil([&] { return !window.Problem().isEmpty(); }));
    EXPECT_EQ(window.Problem(), "Cannot write " + chosen + ": No such file or directory");
    // Rows that are no steps are not saved.
    window.SetRows({Cells("1", "x")});
    chosen = dir.filePath("other.csv");
    Click(In<QPushButton>(window, "ProgramSave"));
    EXPECT_EQ(window.Problem(), "Not saved: Row 1: CH1 voltage \"x\" is not a number");
    // The refusal is shown at once; the time is for a write that should not happen to leave its
    // file.
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(chosen));
}

TEST_F(ProgramWindow, ARampThroughTheSeamAppendsItsRowsOrSaysWhyNot)
{
    TProgramWindow &window = Open();
    window.SetRows({Cells("5", "1")});
    Ramp ramp;
    // Channels count from 0 here: 1 is CH2, and with voltage false the values land in the "CH2 A"
    // column.
    ramp.channel = 1;
    ramp.voltage = false;
    ramp.from = 0.5;
    ramp.to = 1;
    // Both ends are among the rows, so three rows have two steps of (1 - 0.5) / 2 = 0.25: 0.5,
    // 0.75 and 1. The dwell of 2000 ms becomes a duration of "2".
    ramp.rows = 3;
    ramp.dwellMs = 2000;
    int asked = 0;
    // Takes the place of the dialog and answers before it returns, so the rows can be checked
    // right after the click. It holds ramp by reference, so the change to one row further down
    // reaches it too.
    window.SetRampChooser([&](QWidget *parent, RampChosen chosenRamp) {
        ++asked;
        EXPECT_EQ(parent, &window);
        chosenRamp(ramp);
    });
    Click(In<QPushButton>(window, "ProgramRamp"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.Rows(), (std::vector<ProgramRowCells>{
                                 Cells("5", "1"), Cells("2", "", "", "", "0.5"),
                                 Cells("2", "", "", "", "0.75"), Cells("2", "", "", "", "1")}));
    EXPECT_EQ(window.Problem(), "");
    ramp.rows = 1;
    Click(In<QPushButton>(window, "ProgramRamp"));
    EXPECT_EQ(window.Problem(), "A ramp needs at least 2 steps");
    // Still the first row and the three of the ramp that worked; the refused one added nothing.
    EXPECT_EQ(window.Rows().size(), 4u);
}

TEST_F(ProgramWindow, TheRampDialogReadsItsFieldsAndTakesOkOnlyForNumbers)
{
    TRampDialog dialog;
    // The index is the channel counted from 0, so 1 is CH2; for the quantity, index 0 is the
    // voltage.
    Named<QComboBox>(dialog, "RampChannel").setCurrentIndex(1);
    Named<QComboBox>(dialog, "RampQuantity").setCurrentIndex(0);
    Named<QLineEdit>(dialog, "RampFrom").setText("1");
    Named<QLineEdit>(dialog, "RampTo").setText("x");
    Named<QSpinBox>(dialog, "RampRows").setValue(4);
    Named<QLineEdit>(dialog, "RampDwell").setText("1.5");
    dialog.show();
    // Calls what OK leads to. With "x" in a field the dialog must stay open and name the field.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Named<QLabel>(dialog, "RampProblem").text(), "To \"x\" is not a number");
    Named<QLineEdit>(dialog, "RampTo").setText("2");
    Ramp ramp;
    // An empty answer means that the fields were read and ramp is filled in; otherwise the answer
    // is the problem to show. The dwell is typed in seconds, so "1.5" gives 1500 ms.
    ASSERT_EQ(dialog.Read(ramp), "");
    EXPECT_EQ(ramp.channel, 1);
    EXPECT_TRUE(ramp.voltage);
    EXPECT_EQ(ramp.from, 1);
    EXPECT_EQ(ramp.to, 2);
    EXPECT_EQ(ramp.rows, 4);
    EXPECT_FALSE(ramp.stepSize);
    EXPECT_EQ(ramp.dwellMs, 1500);
    Named<QRadioButton>(dialog, "RampBySize").setChecked(true);
    Named<QLineEdit>(dialog, "RampStepSize").setText("0.25");
    ASSERT_EQ(dialog.Read(ramp), "");
    // The same ramp is read into twice, so the 4 rows of the first reading must be cleared: only
    // one of row count and step size is set at a time.
    EXPECT_FALSE(ramp.rows);
    EXPECT_EQ(ramp.stepSize, 0.25);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ProgramWindow, TypingIntoASetpointFieldPausesARunningProgramAndEnterSendsTheValue)
{
    EnablePanel1();
    TProgramWindow &window = Open();
    // Steps of 60 s are long enough that the program does not move on by itself while the test
    // types.
    window.SetRows({Cells("60", "1"), Cells("60", "2")});
    In<QComboBox>(window, "ProgramEnd").setCurrentIndex(1); // leave as it is
    Click(In<QPushButton>(window, "ProgramStart"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Running) << Runner().Text();
    // The first step's command must be out before any typing, so that the line after it can only
    // be the user's.
    ASSERT_TRUE(WaitUntil([&] { return wire.Lines() == std::vector<std::string>{"VSET1:1."}; }));
    QLineEdit &edit = Main<QLineEdit>("Edit5");
    ASSERT_TRUE(edit.isEnabled());
    edit.setFocus();
    edit.selectAll();
    // A key the field refuses changes nothing, and the program goes on.
    TypeKeys(edit, "x");
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Running);
    TypeKeys(edit, "3");
    EXPECT_EQ(edit.text(), "3");
    // The first key the field accepts pauses the program, before Enter, so that no step can send a
    // value while the user is still typing.
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Paused);
    EXPECT_EQ(Runner().Text(), "Program paused: manual change, step 1 of 2");
    EXPECT_EQ(In<QLabel>(window, "ProgramText").text(),
              "Program paused: manual change, step 1 of 2");
    EXPECT_EQ(Status(1), "Program paused: manual change, step 1 of 2");
    TypeKeys(edit, "\r");
    ASSERT_TRUE(WaitUntil([&] { return wire.Lines().size() == 2; }));
    // Only the start is compared, so the way the number is written out after the 3 is left open.
    EXPECT_EQ(wire.Lines()[1].rfind("VSET1:3", 0), 0u) << wire.Lines()[1];
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Paused);
    // A paused program is still under way, so it is ended before the windows are taken down.
    Runner().Stop();
}

TEST_F(ProgramWindow, UntilStoppedTheStepsTimeLeftStillCountsDown)
{
    EnablePanel1();
    TProgramWindow &window = Open();
    window.SetRows({Cells("60", "1")});
    In<QCheckBox>(window, "ProgramUntilStopped").setChecked(true);
    // A number of passes means nothing for a program that runs until it is stopped.
    EXPECT_FALSE(In<QSpinBox>(window, "ProgramRepeat").isEnabled());
    In<QComboBox>(window, "ProgramEnd").setCurrentIndex(1);
    Click(In<QPushButton>(window, "ProgramStart"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Running) << Runner().Text();
    EXPECT_EQ(In<QLabel>(window, "ProgramText").text(),
              "Program: step 1 of 1, pass 1, until stopped");
    EXPECT_EQ(In<QLabel>(window, "ProgramTimeLeft").text(), "Program: until stopped");
    const QString first = In<QLabel>(window, "ProgramStepLeft").text();
    // A second may already have passed by the time the label is read, so both texts are right.
    EXPECT_TRUE(first == "Step: 00:01:00 left" || first == "Step: 00:00:59 left")
        << first.toStdString();
    // The runner's words stay the same; the step's time left goes down anyway.
    ASSERT_TRUE(WaitUntil([&] {
        // Any text from 59 down to 50 seconds will do, as long as it differs from the first, so a
        // slow machine does not fail the test.
        const QString now = In<QLabel>(window, "ProgramStepLeft").text();
        return now != first && now.startsWith("Step: 00:00:5");
    }));
    Runner().Stop();
    // Stop clears both labels before it returns, so there is no wait.
    EXPECT_EQ(In<QLabel>(window, "ProgramStepLeft").text(), "");
    EXPECT_EQ(In<QLabel>(window, "ProgramTimeLeft").text(), "");
}

TEST_F(ProgramWindow, TheRulesPanelGoesBelowTheTableAndBelongsToTheWindow)
{
    TProgramWindow &window = Open();
    // Made without a parent, so nothing owns it until the window takes it. The QPointer becomes
    // null when the label is deleted, which the end of the test checks.
    QPointer<QLabel> panel = new QLabel(QStringLiteral("rules"));
    window.SetRulesPanel(panel);
    EXPECT_EQ(panel->window(), &window);
    EXPECT_TRUE(panel->isVisible());
    // Lets the layout place the new panel before positions are compared.
    QApplication::processEvents();
    const QWidget &table = Table(window);
    // Both points are mapped into the window's coordinates: the panel's top edge may not be above
    // the table's bottom edge.
    EXPECT_GE(panel->mapTo(&window, QPoint(0, 0)).y(),
              table.mapTo(&window, QPoint(0, table.height())).y());
    windows->Programs.Runner().Stop();
    // Destroys the program window and with it the panel it took over. The references window and
    // table must not be used after this.
    windows.reset();
    EXPECT_TRUE(panel.isNull());
}

} // namespace
