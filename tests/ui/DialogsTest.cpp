// SPDX-License-Identifier: GPL-3.0-or-later
// The secondary windows: modality by disabling the main window, the slot dialogs with their
// own spinner, the progress window and the boxes.

#include "tests/ui/BoxAnswerer.h"
#include "tests/ui/WindowsFixture.h"

#include "control/Init.h"
#include "ui/UpDown.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <ostream>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// ---- Modality ---------------------------------------------------------------------------------

struct ModalityCase
{
    // Becomes the last part of the test's name, so within one table it has to be unique and made
    // of letters, digits and underscores.
    const char *name;
    const char *opener; // a button or menu item of the main window
    const char *window; // object name of the window it opens
    const char *closer; // a button of that window, or "close box"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const ModalityCase &row, std::ostream *os)
{
    *os << row.name;
}

class SecondaryWindowsTest : public WindowsTest
{
protected:
    // Walks the six secondary windows and compares object names. A name that matches none throws,
    // so a misspelt row fails with that name in the message rather than through a null pointer.
    QWidget &Window(const char *name)
    {
        for (QWidget *window : std::initializer_list<QWidget *>{
                 &windows->Querying, &windows->save, &windows->recall, &windows->Form2,
                 &windows->Messages, &windows->Form3}) {
            if (window->objectName() == QLatin1String(name))
                return *window;
        }
        throw std::runtime_error(std::string("no window ") + name);
    }
};

class ModalityTest : public SecondaryWindowsTest, public ::testing::WithParamInterface<ModalityCase>
{
};

TEST_P(ModalityTest, OpeningDisablesMainAndClosingEnablesIt)
{
    const ModalityCase &row = GetParam();
    // BitBtn5 and BitBtn6 ignore clicks as the program starts, so without this the save and recall
    // rows would open nothing. ToolButton2 and ToolButton3 respond either way.
    EnablePanel1();
    QWidget &window = Window(row.window);
    // A menu item is a QAction and no widget to click, so it is triggered. For the name of a
    // button the search gives null, and the row goes on to the mouse click.
    if (QAction *item = Form1().findChild<QAction *>(row.opener))
        item->trigger();
    else
        QTest::mouseClick(&Main<QAbstractButton>(row.opener), Qt::LeftButton);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(Form1().isEnabled());
    // If the new window were disabled along with the main one, the user would have nothing left to
    // click.
    EXPECT_TRUE(window.isEnabled());

    // "close box" is a marker and not an object name: close() sends the window the same close
    // event as its title bar would.
    if (QLatin1String(row.closer) == QLatin1String("close box"))
        window.close();
    else
        QTest::mouseClick(&Named<QPushButton>(window, row.closer), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Form1().isEnabled());
    // No row confirms a save or a recall, so opening and leaving a window must send nothing.
    EXPECT_EQ(wire.Bytes(), "");
}

// Each window is left once by a button and once by its close box, because either way out has to
// enable the main window again.
const ModalityCase kModality[] = {
    {"AboutFromToolbarClosedByOk", "ToolButton2", "Form2", "Button1"},
    {"AboutFromMenuClosedByCloseBox", "About1", "Form2", "close box"},
    {"ConfigClosedByCancel", "ToolButton3", "Form3", "Button2"},
    {"ConfigClosedByCloseBox", "ToolButton3", "Form3", "close box"},
    {"SaveClosedByCancel", "BitBtn5", "save", "Button2"},
    {"SaveClosedByCloseBox", "BitBtn5", "save", "close box"},
    {"RecallClosedByCancel", "BitBtn6", "recall", "Button2"},
    {"RecallClosedByCloseBox", "BitBtn6", "recall", "close box"},
};

INSTANTIATE_TEST_SUITE_P(Windows, ModalityTest, ::testing::ValuesIn(kModality),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Placement --------------------------------------------------------------------------------

struct SecondaryPlacementCase
{
    const char *name;
    const char *opener;      // a button of the main window, or nullptr:
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*showByControl)(); // the control routine that shows the window
    const char *window;
    bool centredOverMain; // else it stays where it was
};

void PrintTo(const SecondaryPlacementCase &row, std::ostream *os)
{
    *os << row.name;
}

class SecondaryPlacementTest : public SecondaryWindowsTest,
                               public ::testing::WithParamInterface<SecondaryPlacementCase>
{
};

TEST_P(SecondaryPlacementTest, OpensAboveTheMainWindow)
{
    const SecondaryPlacementCase &row = GetParam();
    EnablePanel1();
    // Off the desktop's centre, where the windows start, so that centring over it shows.
    Form1().move(Form1().pos() + QPoint(-120, 80));
    QWidget &window = Window(row.window);
    // Taken before the window opens, as the row that is not centred must find it unmoved
    // afterwards.
    const QPoint before = window.pos();
    // Each row sets either opener or showByControl and leaves the other null, so a null opener
    // means that there is a routine to run.
    if (row.opener)
        QTest::mouseClick(&Main<QAbstractButton>(row.opener), Qt::LeftButton);
    else
        RunHandler(row.showByControl);
    ASSERT_TRUE(window.isVisible());
    // A widget has no window handle until its native window exists, and the next check
    // dereferences it.
    ASSERT_NE(window.windowHandle(), nullptr);
    // Being above is checked through the transient parent, which tells the window system what to
    // keep the window over. The stacking order itself is not read.
    EXPECT_EQ(window.windowHandle()->transientParent(), Form1().windowHandle());
    // The main window counts with its frame, the opened one by its client size. Querying is 282 by
    // 106, so its offset is (141, 53): with the main window's centre at (500, 400) it must open at
    // (359, 347).
    const QPoint centred =
        Form1().frameGeometry().center() - QPoint(window.width() / 2, window.height() / 2);
    EXPECT_EQ(window.pos(), row.centredOverMain ? centred : before);
}

const SecondaryPlacementCase kSecondaryPlacements[] = {
    {"About", "ToolButton2", nullptr, "Form2", true},
    {"Config", "ToolButton3", nullptr, "Form3", false},
    {"Save", "BitBtn5", nullptr, "save", true},
    {"Recall", "BitBtn6", nullptr, "recall", true},
    {"Querying", nullptr, [] { ShowProgress(); }, "Querying", true},
    {"Messages", nullptr, [] { ShowTimeoutMessage(); }, "Messages", true},
};

INSTANTIATE_TEST_SUITE_P(Windows, SecondaryPlacementTest, ::testing::ValuesIn(kSecondaryPlacements),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Slot dialogs -----------------------------------------------------------------------------

struct SlotSpinnerCase
{
    const char *name;
    const char *typed;  // typed over the slot field's text before the clicks
    const char *clicks; // 'u' up arrow, 'd' down arrow
    const char *shown;
    int position; // the spinner's own position afterwards
};

// The spinner counts from 0 by itself, whatever the field says. With 3 typed, "ud" takes the field
// to 4 and back to 3 while the position goes to 1 and back to 0. A lone "d" finds the position
// already at its minimum, so nothing is reported and the field keeps its 3. "uu" stops the field
// at 4 although the position reaches 2. The last two rows type numbers beyond any 64-bit integer,
// which must still end within 1 to 4.
const SlotSpinnerCase kSlotSpinner[] = {
    {"UpFromFourStaysFour", "4", "u", "4", 1},
    {"UpFromTwoGivesThree", "2", "u", "3", 1},
    {"DownFromOneStaysOne", "0", "ud", "1", 0},
    {"DownRightAfterStartIsNotReported", "3", "d", "3", 0},
    {"DownAfterUpIsReported", "3", "ud", "3", 0},
    {"TwoUpsStopAtFour", "3", "uu", "4", 2},
    {"DownFromFourGivesThree", "4", "ud", "3", 0},
    {"DownFromAHugeExponentGivesFour", "1e30", "ud", "4", 0},
    {"DownFromTwentyDigitsGivesFour", "99999999999999999999", "ud", "4", 0},
};

class SlotSpinnerTest : public ::testing::TestWithParam<const char *>
{
};

// Each row starts from freshly created windows: the spinner's position starts at 0 with them.
TEST_P(SlotSpinnerTest, ClickStepsTheSlotWithinOneToFour)
{
    for (const SlotSpinnerCase &row : kSlotSpinner) {
        // All rows share one test, so the trace is what names the failing row.
        SCOPED_TRACE(row.name);
        // ControlState is global and outlives the windows of a row, so it is reset before the next
        // ones are created.
        ControlState.Reset();
        TProjectWindows windows;
        windows.Form1.show();
        // Both branches of the conditional need one type, hence the casts to the base class the
        // two dialogs share.
        TSlotDialog &dialog = QLatin1String(GetParam()) == QLatin1String("save")
                                  ? static_cast<TSlotDialog &>(windows.save)
                                  : static_cast<TSlotDialog &>(windows.recall);
        dialog.show();
        QLineEdit &edit = Named<QLineEdit>(dialog, "Edit1");
        EXPECT_EQ(edit.text(), "1");
        // Typing has to replace the initial "1". Without the selection a typed 3 would only be
        // added to it and give a two-digit text.
        edit.selectAll();
        QTest::keyClicks(&edit, QString::fromLatin1(row.typed));
        TUpDown &spinner = Named<TUpDown>(dialog, "UpDown1");
        for (const char *c = row.clicks; *c; ++c)
            QTest::mouseClick(*c == 'u' ? spinner.UpButton() : spinner.DownButton(),
                              Qt::LeftButton);
        EXPECT_EQ(edit.text().toStdString(), row.shown);
        // Compared apart from the text, since the position goes on counting where the slot number
        // is held at its limit.
        EXPECT_EQ(spinner.Position(), row.position);
    }
    // Leaves nothing of the last row's state to the tests that follow.
    ControlState.Reset();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SlotSpinnerTest, ::testing::Values("save", "recall"),
                         [](const auto &info) { return std::string(info.param); });

using SlotDialogTest = WindowsTest;

TEST_F(SlotDialogTest, SpinnerOnTextThatIsNoNumberShowsTheConversionBox)
{
    windows->save.show();
    QLineEdit &edit = Named<QLineEdit>(windows->save, "Edit1");
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("x"));
    // Has to exist before the click, because the click is what opens the box.
    BoxAnswerer answerer;
    QTest::mouseClick(Named<TUpDown>(windows->save, "UpDown1").UpButton(), Qt::LeftButton);
    // An assertion that ends the test, as the lines below index the first box.
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].text, "'x' is not a valid floating point value.");
    EXPECT_EQ(answerer.Seen()[0].icon, QMessageBox::Critical);
    // The failed conversion writes nothing back, so the user still sees what was typed.
    EXPECT_EQ(edit.text(), "x");
}

TEST_F(SlotDialogTest, SaveOkSendsTheSlotAndCloses)
{
    EnablePanel1();
    QTest::mouseClick(&Main<QPushButton>("BitBtn5"), Qt::LeftButton);
    ASSERT_TRUE(windows->save.isVisible());
    QLineEdit &edit = Named<QLineEdit>(windows->save, "Edit1");
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("3"));
    QTest::mouseClick(&Named<QPushButton>(windows->save, "Button1"), Qt::LeftButton);
    // The number in the field goes straight into the command, so 3 gives SAV3, and that is the
    // only line sent.
    EXPECT_EQ(wire.Lines(), Lines{"SAV3"});
    EXPECT_FALSE(windows->save.isVisible());
    EXPECT_TRUE(Form1().isEnabled());
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

TEST_F(SlotDialogTest, RecallOkRunsTheRecallSequence)
{
    EnablePanel1();
    QTest::mouseClick(&Main<QPushButton>("BitBtn6"), Qt::LeftButton);
    QLineEdit &edit = Named<QLineEdit>(windows->recall, "Edit1");
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("2"));
    // The progress window comes and goes within the click on Button1, so a check after the click
    // would miss it. The timer looks every 20 ms while the sequence serves the event queue.
    bool progressSeen = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Once true it stays true, and both conditions must hold at the same tick: progress shown
        // while the main window is disabled.
        progressSeen = progressSeen || (windows->Querying.isVisible() && !Form1().isEnabled());
    });
    probe.start(20);
    // The sequence runs inside the click, serving the queue while it waits.
    QTest::mouseClick(&Named<QPushButton>(windows->recall, "Button1"), Qt::LeftButton);
    probe.stop();
    EXPECT_TRUE(progressSeen);
    // The order counts: OUT0 goes out before RCL2, and the queries come after it, so that they ask
    // for the values in force after the recall.
    EXPECT_EQ(wire.Lines(), (Lines{"OUT0", "RCL2", "VSET1?", "VSET2?", "ISET1?", "ISET2?", "VOUT1?",
                                   "IOUT1?", "VOUT2?", "IOUT2?", "STATUS?"}));
    EXPECT_FALSE(windows->recall.isVisible());
    EXPECT_FALSE(windows->Querying.isVisible());
    EXPECT_TRUE(Form1().isEnabled());
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

// ---- Progress window --------------------------------------------------------------------------

using QueryingWindowTest = WindowsTest;

TEST_F(QueryingWindowTest, ShowProgressDisablesMainAndCancelRestoresIt)
{
    // Set to something other than opIdle, so that the check at the end shows that cancelling
    // really changed it.
    ControlState.OpCode = opLinkQuery;
    RunHandler([] { ShowProgress(); });
    EXPECT_TRUE(windows->Querying.isVisible());
    EXPECT_FALSE(Form1().isEnabled());
    EXPECT_EQ(Named<QLabel>(windows->Querying, "Label2").text(), "Remaining 60 seconds!");

    QTest::mouseClick(&Named<QPushButton>(windows->Querying, "Button1"), Qt::LeftButton);
    EXPECT_FALSE(windows->Querying.isVisible());
    EXPECT_TRUE(Form1().isEnabled());
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

TEST_F(QueryingWindowTest, CloseBoxActsLikeCancel)
{
    ControlState.OpCode = opLinkQuery;
    RunHandler([] { ShowProgress(); });
    // Takes the close event instead of Button1. Hiding the window alone would not do, as OpCode
    // would still name a running operation.
    windows->Querying.close();
    EXPECT_FALSE(windows->Querying.isVisible());
    EXPECT_TRUE(Form1().isEnabled());
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

TEST_F(QueryingWindowTest, StepsMoveTheBarAndLabelAndClampAtHundred)
{
    ControlState.ProgressMode = pmStep;
    RunHandler([] { ShowProgress(); });
    for (int step = 0; step < 11; ++step)
        RunHandler([] { StepProgress(); });
    // After eleven steps the bar must stand at its maximum and the label still at 1, not at 0 or
    // below.
    EXPECT_EQ(Named<QProgressBar>(windows->Querying, "ProgressBar1").value(), 100);
    EXPECT_EQ(Named<QLabel>(windows->Querying, "Label2").text(), "Remaining 1 seconds!");
    RunHandler([] { CloseProgress(); });
    // Closing also empties the bar, so that the next operation does not open on a full one.
    EXPECT_EQ(Named<QProgressBar>(windows->Querying, "ProgressBar1").value(), 0);
    EXPECT_FALSE(windows->Querying.isVisible());
}

TEST_F(QueryingWindowTest, PositionIsClampedToTheBarsRange)
{
    // QProgressBar ignores a value outside its range, so the clamping has to come before it. The
    // order of the cases shows this: -5 follows 100, and if it were merely ignored the position
    // would read 100 instead of 0.
    const std::pair<int, int> cases[] = {{150, 100}, {-5, 0}, {40, 40}, {100, 100}, {0, 0}};
    for (const auto &[set, expected] : cases) {
        windows->SetProgressPosition(set);
        EXPECT_EQ(windows->ProgressPosition(), expected) << set;
    }
}

// ---- Boxes ------------------------------------------------------------------------------------

struct BoxCase
{
    const char *name;
    std::function<bool(SecondaryWindows &)> open; // returns what the box answered, if anything
    QMessageBox::StandardButton answer;
    const char *title; // nullptr: the application's name
    const char *text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // Tells something only for the ConfirmReset rows. The lambdas of the other boxes return false
    // themselves.
    bool result;
};

void PrintTo(const BoxCase &row, std::ostream *os)
{
    *os << row.name;
}

class BoxTest : public WindowsTest, public ::testing::WithParamInterface<BoxCase>
{
};

TEST_P(BoxTest, ShowsCaptionTextIconAndButtons)
{
    const BoxCase &row = GetParam();
    // Must be in place before open is called, since ConfirmReset returns only once its box has
    // been answered.
    BoxAnswerer answerer(row.answer);
    const bool result = row.open(*windows);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    const BoxAnswerer::Box &box = answerer.Seen()[0];
    // A row without a title expects the application's name, read at run time because the table is
    // built before the application is set up.
    EXPECT_EQ(box.title,
              row.title ? QString::fromUtf8(row.title) : QCoreApplication::applicationName());
    EXPECT_EQ(box.text, QString::fromUtf8(row.text));
    EXPECT_EQ(box.icon, row.icon);
    EXPECT_EQ(box.buttons, row.buttons);
    EXPECT_EQ(result, row.result);
}

// ConfirmReset appears twice, answered with Ok and with Cancel, so that a result fixed at either
// value would fail one of the rows.
const BoxCase kBoxes[] = {
    {"SendFailure",
     [](SecondaryWindows &p) {
         p.ShowErrorBox("发送失败 !");
         return false;
     },
     QMessageBox::Yes, "Error", "发送失败 !", QMessageBox::Critical, QMessageBox::Yes, false},
    {"DefaultErrorBox",
     [](SecondaryWindows &p) {
         p.ShowExceptionBox("'a' is not a valid floating point value.");
         return false;
     },
     QMessageBox::Ok, nullptr, "'a' is not a valid floating point value.", QMessageBox::Critical,
     QMessageBox::Ok, false},
    {"ConfirmResetOk", [](SecondaryWindows &p) { return p.ConfirmReset(); }, QMessageBox::Ok,
     "Querying", "Do you Reset?", QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel,
     true},
    {"ConfirmResetCancel", [](SecondaryWindows &p) { return p.ConfirmReset(); },
     QMessageBox::Cancel, "Querying", "Do you Reset?", QMessageBox::Information,
     QMessageBox::Ok | QMessageBox::Cancel, false},
};

INSTANTIATE_TEST_SUITE_P(Boxes, BoxTest, ::testing::ValuesIn(kBoxes),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
