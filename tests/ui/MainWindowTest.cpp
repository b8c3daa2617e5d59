// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the program starts it: what is shown, what responds, where it sits, and
// the View menu's toolbar and status bar switches.

#include "tests/ui/WindowsFixture.h"

#include "control/Init.h"
#include "ui/UpDown.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <ostream>

namespace {

using MainWindowStartTest = WindowsTest;

TEST_F(MainWindowStartTest, ShowsProductCaptionModelOneAndPortPrompt)
{
    EXPECT_EQ(Form1().windowTitle(), "Multi-Output Programmable Linear DC power supply");
    EXPECT_EQ(Status(1), "Please Config RS232 COM!");
    EXPECT_EQ(Status(2), "");
    EXPECT_EQ(Status(3), "");
    EXPECT_EQ(ControlState.ModelIndex, 1);
    // The arrow is part of the item's text and marks the model in ModelIndex. The other two items
    // must be without it.
    EXPECT_EQ(Main<QAction>("TesmoA1").text(), "->1mV,1mA,0~30Vx2,0~3Ax2");
    EXPECT_EQ(Main<QAction>("TesmoB1").text(), "100mV,10mA,0~30Vx2,0~3Ax2");
    EXPECT_EQ(Main<QAction>("TesmoC1").text(), "100mV,10mA,0~30Vx2,0~5Ax2");
    // The check mark is part of the text too, and as it is not ASCII the expected caption is
    // decoded from UTF-8.
    EXPECT_EQ(Main<QAction>("oolbar1").text(), QString::fromUtf8("√Toolbar"));
    EXPECT_EQ(Main<QAction>("StatusBar2").text(), QString::fromUtf8("√Status Bar"));
    // Three decimals belong to the model chosen at start. With the third model the same fields
    // show two.
    for (const char *name : {"Edit5", "Edit6", "Edit7", "Edit8"})
        EXPECT_EQ(Main<QLineEdit>(name).text(), "0.000") << name;
    for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4"})
        EXPECT_EQ(Main<QLineEdit>(name).text(), "") << name;
    EXPECT_EQ(Main<QPushButton>("BitBtn4").text(), "OFF");
    EXPECT_TRUE(Main<QRadioButton>("RadioButton1").isChecked());
    EXPECT_EQ(Form1().LinkImage(), LinkIcon::NotLinked);
    EXPECT_EQ(Named<QLabel>(windows->Form2, "Label1").text(),
              "Multi-Output Programmable Linear DC power supply");
    // Form2 is not shown here, so isVisible() would be false for everything in it. isHidden()
    // tells whether the image itself was hidden.
    EXPECT_TRUE(Named<QLabel>(windows->Form2, "Image1").isHidden());
}

TEST_F(MainWindowStartTest, OnlyTheMainWindowIsShown)
{
    EXPECT_TRUE(Form1().isVisible());
    EXPECT_TRUE(Form1().isEnabled());
    const QWidget *others[] = {&windows->Querying, &windows->save,     &windows->recall,
                               &windows->Form2,    &windows->Messages, &windows->Form3};
    for (const QWidget *window : others)
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
}

TEST_F(MainWindowStartTest, ChannelGroupsAreVisibleButDisabled)
{
    // A child of a disabled widget counts as disabled too, so this one state is enough to block
    // the groups on the panel while they stay visible.
    EXPECT_FALSE(Main<QWidget>("Panel1").isEnabled());
    for (const char *name : {"OutMode", "GroupBox3", "GroupBox2", "GroupBox4"}) {
        const QGroupBox &group = Main<QGroupBox>(name);
        EXPECT_TRUE(group.isVisible()) << name;
        EXPECT_FALSE(group.isEnabled()) << name;
    }
    EXPECT_FALSE(Main<QToolButton>("ToolButton1").isEnabled());
    EXPECT_TRUE(Main<QToolButton>("ToolButton2").isEnabled());
    EXPECT_TRUE(Main<QToolButton>("ToolButton3").isEnabled());
    // The menus must work from the start, when the channel controls do not.
    for (QAction *action : Form1().menuBar()->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
}

// A click on any control outside the menu, About and COM does nothing at start.
TEST_F(MainWindowStartTest, DisabledControlsIgnoreClicks)
{
    const char *const names[] = {"ToolButton1", "BitBtn4",      "BitBtn5",
                                 "BitBtn6",     "RadioButton2", "RadioButton3"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        QTest::mouseClick(&Main<QAbstractButton>(name), Qt::LeftButton);
        // Gives anything the click might have queued a chance to run before the checks that
        // nothing happened.
        QCoreApplication::processEvents();
        EXPECT_EQ(wire.Bytes(), "");
        EXPECT_TRUE(Form1().isEnabled());
        EXPECT_FALSE(windows->save.isVisible());
        EXPECT_FALSE(windows->recall.isVisible());
    }
    // The loop has clicked RadioButton2 and RadioButton3, and neither may have taken the
    // selection.
    EXPECT_TRUE(Main<QRadioButton>("RadioButton1").isChecked());
    QTest::mouseClick(Main<TUpDown>("UpDown1").UpButton(), Qt::LeftButton);
    EXPECT_EQ(Main<QLineEdit>("Edit5").text(), "0.000");
    // The spinner's own count must not move either, or it would no longer agree with the untouched
    // field.
    EXPECT_EQ(Main<TUpDown>("UpDown1").Position(), 16000);
    EXPECT_EQ(wire.Bytes(), "");
}

TEST_F(MainWindowStartTest, SpinnersStartWhereTheirOwnPositionsBegin)
{
    for (int pair = 1; pair <= 4; ++pair) {
        const TUpDown &spinner = Main<TUpDown>(QStringLiteral("UpDown%1").arg(pair));
        EXPECT_EQ(spinner.Minimum(), 0) << pair;
        EXPECT_EQ(spinner.Maximum(), 32767) << pair;
        // Starting about halfway leaves room for clicks in both directions.
        EXPECT_EQ(spinner.Position(), 16000) << pair;
        // Only the first spinner is without a tooltip, the other three carry the same one.
        EXPECT_EQ(spinner.toolTip(), pair == 1 ? QString() : QString::fromUtf8("步进0.001"));
    }
    for (const TSlotDialog *dialog : {static_cast<TSlotDialog *>(&windows->save),
                                      static_cast<TSlotDialog *>(&windows->recall)}) {
        const TUpDown &spinner = Named<TUpDown>(*dialog, "UpDown1");
        EXPECT_EQ(spinner.Minimum(), 0);
        EXPECT_EQ(spinner.Maximum(), 100);
        // Unlike the channel spinners these start at their minimum, so a first click down has
        // nowhere to go.
        EXPECT_EQ(spinner.Position(), 0);
    }
}

// ---- Geometry ---------------------------------------------------------------------------------

struct PlacementCase
{
    const char *name; // a control of Panel1
    QRect geometry;   // relative to its parent
};

void PrintTo(const PlacementCase &row, std::ostream *os)
{
    *os << row.name;
}

class MainWindowPlacementTest : public WindowsTest,
                                public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(MainWindowPlacementTest, ControlSitsWhereTheFrontPanelPutsIt)
{
    // geometry() is relative to the parent and leaves out any window frame, so the numbers hold
    // wherever the main window stands.
    EXPECT_EQ(Main<QWidget>(GetParam().name).geometry(), GetParam().geometry);
}

// Edit1 and Edit3 share one rectangle, as do Edit2 and Edit4, because each pair is measured from
// different parents. A spinner starts where its field ends: Edit5 begins at 29 and is 70 wide, so
// UpDown1 sits at 99, and for Edit6 173 and 70 give 243.
const PlacementCase kPlacements[] = {
    {"OutMode", {8, 8, 665, 41}},       {"GroupBox3", {8, 56, 329, 201}},
    {"GroupBox2", {344, 56, 329, 201}}, {"Edit1", {16, 40, 100, 41}},
    {"Edit3", {16, 40, 100, 41}},       {"Edit2", {160, 40, 100, 41}},
    {"Edit4", {160, 40, 100, 41}},      {"Edit5", {29, 152, 70, 26}},
    {"UpDown1", {99, 152, 17, 25}},     {"Edit6", {173, 152, 70, 26}},
    {"UpDown2", {243, 152, 17, 25}},    {"Edit7", {29, 152, 70, 26}},
    {"Edit8", {173, 152, 70, 26}},      {"Label19", {48, 296, 60, 16}},
    {"BitBtn4", {24, 320, 75, 25}},     {"GroupBox4", {120, 296, 185, 65}},
    {"BitBtn5", {16, 26, 65, 25}},      {"BitBtn6", {104, 26, 65, 25}},
};

INSTANTIATE_TEST_SUITE_P(FrontPanel, MainWindowPlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowStartTest, ClientAreaIsSplitIntoToolbarPanelAndStatusBar)
{
    // The menu bar's height depends on style and font, so it is measured, and everything below is
    // counted from it.
    const int menuHeight = Form1().menuBar()->height();
    EXPECT_EQ(Form1().size(), QSize(680, menuHeight + 487));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(Form1().minimumSize(), Form1().maximumSize());
    const QRect toolbar = Main<QToolBar>("ToolBar1").geometry();
    const QRect panel = Main<QWidget>("Panel1").geometry();
    const QRect status = Main<QStatusBar>("StatusBar1").geometry();
    EXPECT_EQ(toolbar, QRect(0, menuHeight, 680, 29));
    EXPECT_EQ(status, QRect(0, menuHeight + 487 - 19, 680, 19));
    // Toolbar, panel and status bar fill the 487 pixels without a gap: 29 for the toolbar, 439 for
    // the panel and 19 for the status bar, which starts 468 below the menu.
    EXPECT_EQ(panel, QRect(0, menuHeight + 29, 680, 487 - 29 - 19));
    int left = 0;
    const int widths[] = {160, 100, 100};
    for (int panelIndex = 1; panelIndex <= 3; ++panelIndex) {
        const QLabel &label = Main<QLabel>(QStringLiteral("StatusPanel%1").arg(panelIndex));
        EXPECT_EQ(label.x(), left) << panelIndex;
        // Each label is 2 pixels narrower than its share of the bar. The labels are thus 158, 98
        // and 98 wide and start at 0, 160 and 260.
        EXPECT_EQ(label.width() + 2, widths[panelIndex - 1]) << panelIndex;
        left += widths[panelIndex - 1];
    }
}

TEST_F(MainWindowStartTest, AStatusTooLongForItsPanelIsWholeInTheTooltip)
{
    const QLabel &entry = Main<QLabel>(QStringLiteral("StatusPanel3"));
    const std::string text = "Output kept off: a setpoint change was not sent";
    Form1().SetStatusText(StatusPanel::Panel3, text);
    // The label's text must stay the whole string even where the panel is too narrow to show it,
    // since text() is what other checks read.
    EXPECT_EQ(entry.text().toStdString(), text);
    EXPECT_EQ(entry.toolTip().toStdString(), text);
    // One that fits has no tooltip, not even the one before.
    Form1().SetStatusText(StatusPanel::Panel3, "OK");
    EXPECT_EQ(entry.toolTip(), QString());
}

TEST_F(MainWindowStartTest, ReadoutsAndSetpointsUseTheirFontSizes)
{
    // Sizes are set in pixels, which keeps the fixed layout independent of the screen's resolution
    // setting. A font set in points would report -1 here.
    EXPECT_EQ(Form1().font().pixelSize(), 11);
    for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4"})
        EXPECT_EQ(Main<QLineEdit>(name).font().pixelSize(), 25) << name;
    for (const char *name : {"Edit5", "Edit6", "Edit7", "Edit8"})
        EXPECT_EQ(Main<QLineEdit>(name).font().pixelSize(), 13) << name;
    const QLabel &timeout = Named<QLabel>(windows->Messages, "Label1");
    EXPECT_EQ(timeout.font().pixelSize(), 13);
    EXPECT_TRUE(timeout.font().bold());
}

struct ClientSizeCase
{
    // Both the object name to look for and the name of the test.
    const char *window;
    const char *caption;
    QSize size;
};

void PrintTo(const ClientSizeCase &row, std::ostream *os)
{
    *os << row.window;
}

class SecondaryWindowSizeTest : public WindowsTest,
                                public ::testing::WithParamInterface<ClientSizeCase>
{
};

TEST_P(SecondaryWindowSizeTest, HasItsFixedClientAreaAndCaption)
{
    QWidget *window = nullptr;
    for (QWidget *candidate :
         std::initializer_list<QWidget *>{&windows->Querying, &windows->save, &windows->recall,
                                          &windows->Form2, &windows->Messages, &windows->Form3}) {
        // Without a match the pointer stays null, and the assertion after the loop stops the test
        // before it is used.
        if (candidate->objectName() == GetParam().window)
            window = candidate;
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), GetParam().caption);
    EXPECT_EQ(window->size(), GetParam().size);
    EXPECT_EQ(window->minimumSize(), GetParam().size);
    EXPECT_EQ(window->maximumSize(), GetParam().size);
    // The size is fixed, so a maximise button would have nothing to do.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

const ClientSizeCase kClientSizes[] = {
    {"Querying", "Querying", {282, 106}},  {"save", "Save Data", {282, 106}},
    {"recall", "Recall Data", {282, 106}}, {"Form2", "About", {351, 175}},
    {"Messages", "Messages", {335, 98}},   {"Form3", "Config RS232", {210, 193}},
};

INSTANTIATE_TEST_SUITE_P(Windows, SecondaryWindowSizeTest, ::testing::ValuesIn(kClientSizes),
                         [](const auto &info) { return std::string(info.param.window); });

// ---- View menu --------------------------------------------------------------------------------

struct ToggleCase
{
    const char *name;
    const char *item; // the View menu item
    const char *bar;  // the bar it shows and hides
    const char *shownCaption;
    const char *hiddenCaption;
};

void PrintTo(const ToggleCase &row, std::ostream *os)
{
    *os << row.name;
}

class ViewToggleTest : public WindowsTest, public ::testing::WithParamInterface<ToggleCase>
{
};

TEST_P(ViewToggleTest, HidesAndShowsTheBarAndMarksTheItem)
{
    QAction &item = Main<QAction>(GetParam().item);
    QWidget &bar = Main<QWidget>(GetParam().bar);
    // Remembered before the first toggle, to prove at the end that the panel came back to its
    // exact place.
    const QRect panel = Main<QWidget>("Panel1").geometry();
    // The second round starts from the state the first one left, so a caption or bar that does not
    // return fully is caught.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        item.trigger();
        // Asks for the bar's own hidden flag, which does not depend on whether its window is on
        // screen.
        EXPECT_TRUE(bar.isHidden());
        EXPECT_EQ(item.text(), QString::fromUtf8(GetParam().hiddenCaption));
        item.trigger();
        EXPECT_FALSE(bar.isHidden());
        EXPECT_EQ(item.text(), QString::fromUtf8(GetParam().shownCaption));
    }
    // The layout may settle only when events are served, so the comparison is repeated until it
    // holds or times out.
    QTRY_COMPARE(Main<QWidget>("Panel1").geometry(), panel);
    EXPECT_EQ(Form1().size().width(), 680);
}

// The mark is written into the caption, so both captions are given in full for each item.
const ToggleCase kToggles[] = {
    {"Toolbar", "oolbar1", "ToolBar1", "√Toolbar", "Toolbar"},
    {"StatusBar", "StatusBar2", "StatusBar1", "√Status Bar", "Status Bar"},
};

INSTANTIATE_TEST_SUITE_P(View, ViewToggleTest, ::testing::ValuesIn(kToggles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowStartTest, ModelItemsMarkOnlyTheChosenModel)
{
    Main<QAction>("TesmoC1").trigger();
    EXPECT_EQ(ControlState.ModelIndex, 3);
    // The arrow has to leave the first model's item as well as appear on the third's.
    EXPECT_EQ(Main<QAction>("TesmoA1").text(), "1mV,1mA,0~30Vx2,0~3Ax2");
    EXPECT_EQ(Main<QAction>("TesmoB1").text(), "100mV,10mA,0~30Vx2,0~3Ax2");
    EXPECT_EQ(Main<QAction>("TesmoC1").text(), "->100mV,10mA,0~30Vx2,0~5Ax2");
    // The window takes over the item's text, but without the arrow.
    EXPECT_EQ(Form1().windowTitle(), "100mV,10mA,0~30Vx2,0~5Ax2");
    for (const char *name : {"Edit5", "Edit6", "Edit7", "Edit8"}) {
        EXPECT_EQ(Main<QLineEdit>(name).text(), "0.00") << name;
    }
    // Choosing a model is a local matter and must send nothing.
    EXPECT_EQ(wire.Bytes(), "");
}

} // namespace
