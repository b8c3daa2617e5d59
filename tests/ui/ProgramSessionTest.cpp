// SPDX-License-Identifier: GPL-3.0-or-later
// The program window and its wiring with the real windows against psusim reached as COM1:
// Start runs the table and the running row follows the runner; Pause, Resume and Stop; a stop
// rule's trip ends the program with one switch-off; Start during a link refused, sending nothing
// among its queries; Stop during a link or a recall, its end choice sent after the sequence; a
// save pausing the program; closing the panel asks while a program has not ended, No leaving it
// running, Yes stopping it with its end choice before the panel closes.
// One test per process: closing the main window ends the program's control state for good.

#include "tests/e2e/SessionFixture.h"

#include "program/StopRule.h"
#include "tests/support/SupplyRig.h"
#include "ui/ProgramWindow.h"
#include "ui/TrendWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace {

ProgramRowCells Cells(QString duration, QString v1, StepOutput output = StepOutput::Unchanged)
{
    return ProgramRowCells{duration, v1, {}, {}, {}, output};
}

class ProgramSession : public SessionFixture
{
protected:
    // COM1 linked and the program window shown.
    void SetUp() override
    {
        SessionFixture::SetUp();
        ChoosePort(1);
        LinkConfirmed();
        // The link ends with the output off, its OUT0 after the status it read.
        ASSERT_TRUE(WaitUntil([&] { return Count("OUT0") == 1; }));
        linked = sim->ReceivedLines().size();
        Named<QAction>(windows->Form1, "Program1").trigger();
        window = windows->Programs.Window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QPushButton &Button(const char *name) { return Named<QPushButton>(*window, name); }
    QString Label(const char *name) { return Named<QLabel>(*window, name).text(); }
    QTableWidget &Table() { return Named<QTableWidget>(*window, "ProgramTable"); }
    ProgramRunner &Runner() { return windows->Programs.Runner(); }
    bool WaitState(ProgramRunner::State state, int deadlineMs = 30000)
    {
        return WaitUntil([&] { return Runner().CurrentState() == state; }, deadlineMs);
    }
    void LeaveAsItIs() { Named<QComboBox>(*window, "ProgramEnd").setCurrentIndex(1); }
    // The lines that set something since the link, the poll's queries left out.
    std::vector<std::string> Commands() const
    {
        const std::vector<std::string> lines = sim->ReceivedLines();
        std::vector<std::string> commands;
        for (size_t k = linked; k < lines.size(); ++k) {
            if (lines[k].empty() || lines[k].back() != '?')
                commands.push_back(lines[k]);
        }
        return commands;
    }
    size_t Sent(const std::string &line) const
    {
        const std::vector<std::string> commands = Commands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), line));
    }

    bool WaitSent(const std::string &line)
    {
        return WaitUntil([&] { return Sent(line) > 0; });
    }

    TProgramWindow *window = nullptr;
    size_t linked = 0; // lines psusim had received when the link was done
};

TEST_F(ProgramSession, StartRunsTheTableAndTheRunningRowFollowsTheRunner)
{
    window->SetRows({Cells("1", "1"), Cells("1", "2"), Cells("1", "3")});
    LeaveAsItIs();
    // What the window shows, each time the runner says a change.
    std::vector<int> rows;
    std::vector<bool> highlighted, editable;
    std::vector<std::string> texts, panel;
    QObject::connect(&Runner(), &ProgramRunner::Changed, window, [&] {
        const int row = window->RunningRow();
        rows.push_back(row);
        highlighted.push_back(row >= 0 && Table().item(row, 0)->background() != QBrush() &&
                              Table().item((row + 1) % 3, 0)->background() == QBrush());
        editable.push_back(Table().editTriggers() != QAbstractItemView::NoEditTriggers);
        texts.push_back(Label("ProgramText").toStdString());
        panel.push_back(Named<QLabel>(windows->Form1, "StatusPanel1").text().toStdString());
    });
    std::vector<QString> signalled;
    QObject::connect(&windows->Programs, &TPrograms::ProgramTextChanged,
                     [&](const QString &text) { signalled.push_back(text); });
    Click(Button("ProgramStart"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Running) << Runner().Text();
    EXPECT_FALSE(Button("ProgramStart").isEnabled());
    EXPECT_TRUE(Button("ProgramPause").isEnabled());
    EXPECT_FALSE(Button("ProgramResume").isEnabled());
    EXPECT_TRUE(Button("ProgramStop").isEnabled());
    EXPECT_FALSE(Named<QPushButton>(*window, "ProgramAddRow").isEnabled());
    EXPECT_EQ(Label("ProgramStepLeft").toStdString().rfind("Step: 00:00:0", 0), 0u);
    EXPECT_EQ(Label("ProgramTimeLeft").toStdString().rfind("Program: 00:00:0", 0), 0u);
    ASSERT_TRUE(WaitState(ProgramRunner::State::Idle));
    EXPECT_EQ(Runner().Text(), "Program ended");

    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), -1);
    // Each row in turn, none skipped or shown out of order.
    std::vector<int> order;
    for (size_t k = 0; k + 1 < rows.size(); ++k) {
        if (order.empty() || order.back() != rows[k])
            order.push_back(rows[k]);
        EXPECT_TRUE(highlighted[k]) << "change " << k;
        EXPECT_FALSE(editable[k]) << "change " << k;
        EXPECT_EQ(texts[k], panel[k]);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(texts.back(), "Program ended");
    EXPECT_EQ(panel.back(), "Program ended");
    ASSERT_FALSE(signalled.empty());
    EXPECT_EQ(signalled.front(), "Program: step 1 of 3, 00:00:03 left");
    EXPECT_EQ(signalled.back(), "Program ended");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"VSET1:1.", "VSET1:2.", "VSET1:3."}));
    // Idle again: editable, nothing highlighted, Start offered.
    EXPECT_NE(Table().editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Table().item(r, 0)->background(), QBrush()) << r;
    EXPECT_TRUE(Button("ProgramStart").isEnabled());
    EXPECT_FALSE(Button("ProgramStop").isEnabled());
    EXPECT_EQ(Label("ProgramStepLeft"), "");
}

TEST_F(ProgramSession, PauseResumeAndStopFromTheButtons)
{
    window->SetRows({Cells("60", "1"), Cells("60", "2")});
    LeaveAsItIs();
    Click(Button("ProgramStart"));
    ASSERT_TRUE(WaitSent("VSET1:1."));
    Click(Button("ProgramPause"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Paused);
    EXPECT_EQ(Label("ProgramText"), "Program paused, step 1 of 2");
    EXPECT_FALSE(Button("ProgramPause").isEnabled());
    EXPECT_TRUE(Button("ProgramResume").isEnabled());
    EXPECT_TRUE(Button("ProgramStop").isEnabled());
    EXPECT_EQ(window->RunningRow(), 0);
    const std::string stepLeft = Label("ProgramStepLeft").toStdString();
    QTest::qWait(1500);
    // Paused: the time left stands still and nothing goes out.
    EXPECT_EQ(Label("ProgramStepLeft").toStdString(), stepLeft);
    EXPECT_EQ(Commands(), std::vector<std::string>{"VSET1:1."});

    Click(Button("ProgramResume"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Running) << Runner().Text();
    EXPECT_EQ(window->RunningRow(), 0);
    EXPECT_TRUE(Button("ProgramPause").isEnabled());
    EXPECT_FALSE(Button("ProgramResume").isEnabled());
    // The step again: the supply holds its value already, so nothing needs to go out.
    QTest::qWait(1000);
    EXPECT_EQ(Commands(), std::vector<std::string>{"VSET1:1."});

    Click(Button("ProgramStop"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(Label("ProgramText"), "Program stopped");
    EXPECT_EQ(Named<QLabel>(windows->Form1, "StatusPanel1").text(), "Program stopped");
    EXPECT_EQ(window->RunningRow(), -1);
    QTest::qWait(1500);
    EXPECT_EQ(Commands(), std::vector<std::string>{"VSET1:1."});
}

TEST_F(ProgramSession, ATripStopsTheProgramWithOneSwitchOff)
{
    windows->Measurements.Rules().Arm({TStopRule{1, RuleKind::CurrentBelow, 0.5, 1}});
    // Output off at the end, which the trip must not add to the rule's own switch-off.
    window->SetRows({Cells("600", "", StepOutput::On)});
    Click(Button("ProgramStart"));
    ASSERT_TRUE(WaitSent("OUT1"));
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit2") != ""; }));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Running);
    // 12 V into 100 ohm: 0.12 A, below the rule's 0.5 A.
    ASSERT_TRUE(sim->SetLoad(1, 100.0));
    ASSERT_TRUE(WaitUntil([&] { return Sent("OUT0") > 0; }, 60000));
    ASSERT_TRUE(WaitState(ProgramRunner::State::Idle));
    EXPECT_EQ(Runner().Text().rfind("Program stopped: CH1 current 0.120 A below 0.500 A", 0), 0u)
        << Runner().Text();
    EXPECT_EQ(Label("ProgramText").toStdString(), Runner().Text());
    ASSERT_TRUE(WaitUntil([] { return !ControlState.OutputOn; }));
    QTest::qWait(3000);
    // The rule's switch-off is the last thing sent: the program sends nothing after it.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"OUT1", "OUT0"}));
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Idle);
}

// The window holds the rules panel of the panel's own monitor, and the trend window says what the
// program does.
TEST_F(ProgramSession, TheRulesPanelArmsThePanelsMonitorAndTheTrendShowsTheProgram)
{
    auto &table = Named<QTableWidget>(*window, "RulesTable");
    Named<QPushButton>(*window, "RulesAdd").click();
    static_cast<QComboBox *>(table.cellWidget(0, 1))->setCurrentText("current above");
    QTest::keyClicks(static_cast<QLineEdit *>(table.cellWidget(0, 2)), "2.5");
    Click(Named<QPushButton>(*window, "RulesArm"));
    EXPECT_EQ(windows->Measurements.Rules().Armed(),
              (std::vector<TStopRule>{TStopRule{1, RuleKind::CurrentAbove, 2.5, 1}}));

    Named<QAction>(windows->Form1, "Trend1").trigger();
    TTrendWindow *trend = windows->Measurements.Trend();
    ASSERT_NE(trend, nullptr);
    auto &programLine = Named<QLabel>(*trend, "TrendProgram");
    EXPECT_TRUE(programLine.isHidden());
    window->SetRows({Cells("60", "1")});
    Click(Button("ProgramStart"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Running) << Runner().Text();
    EXPECT_EQ(programLine.text().toStdString(), Runner().Text());
    EXPECT_FALSE(programLine.isHidden());
    Click(Button("ProgramStop"));
    EXPECT_EQ(programLine.text(), "Program stopped");
}

// Start clicked while a link reads the supply: nothing of the program comes between the link's
// queries and their replies, and the window says why it did not start; once the link is done,
// Start runs the program.
TEST_F(ProgramSession, StartDuringALinkIsRefusedWithItsReasonAndSendsNothingAmongItsQueries)
{
    window->SetRows({Cells("600", "", StepOutput::On)});
    LeaveAsItIs();
    // What the link reads afresh: setpoints the first link did not see.
    psusim::SupplyState state = SupplyRig::ConstantCurrentState();
    state.channels[0] = {7500, 1500};
    sim->SetState(state);
    const size_t before = sim->ReceivedLines().size();
    // Start, clicked once the link has sent its second query.
    bool clicked = false;
    std::string during;
    QTimer clicker;
    clicker.setInterval(5);
    QObject::connect(&clicker, &QTimer::timeout, window, [&] {
        const std::vector<std::string> lines = sim->ReceivedLines();
        if (clicked || lines.size() < before + 2)
            return;
        clicked = true;
        during = lines[before + 1];
        Click(Button("ProgramStart"));
    });
    clicker.start();
    LinkConfirmed();
    clicker.stop();
    ASSERT_TRUE(clicked);
    ASSERT_EQ(during, "VSET1?") << "Start was clicked during the link's queries";
    // The link's own lines, in order, and nothing else: its OUT0 ends it.
    const std::vector<std::string> link = {"*IDN?",  "VSET1?",  "VSET2?", "ISET1?",
                                           "ISET2?", "VOUT1?",  "IOUT1?", "VOUT2?",
                                           "IOUT2?", "STATUS?", "OUT0"};
    ASSERT_TRUE(WaitUntil([&] { return sim->ReceivedLines().size() >= before + link.size(); }));
    const std::vector<std::string> lines = sim->ReceivedLines();
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
        link);
    // Its replies went into its own fields.
    EXPECT_EQ(Text("Edit5"), "7.500");
    EXPECT_EQ(Text("Edit6"), "1.500");
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(window->Problem().toStdString(),
              "Program not started: the panel is busy; try again once it is done");
    EXPECT_EQ(Label("ProgramText"), window->Problem());
    EXPECT_TRUE(Button("ProgramStart").isEnabled());

    // The link done, Start runs the program.
    Click(Button("ProgramStart"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Running) << Runner().Text();
    EXPECT_EQ(window->Problem(), "");
    ASSERT_TRUE(WaitUntil([&] { return Count("OUT1") > 0; }));
}

// Stop clicked while a link or a recall reads the supply, the output switched on by the program
// and its end choice "output off": the program is stopped at once, nothing of it comes between
// the sequence's queries and their replies, and its end choice goes out once the sequence is
// done: after the link, which found the output on and left it so, and after the recall, whose
// own OUT0 went before its reads.
struct StopDuringCase
{
    const char *name;
    bool recall; // a recall of slot 3, or else a link
    // The sequence's lines, in order; the Stop click follows its first channel 1 query.
    std::vector<std::string> lines;
    size_t clickAfter;
    std::string voltage, current; // what the sequence reads into Edit5 and Edit6
};

void PrintTo(const StopDuringCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramStopDuring : public ProgramSession,
                          public ::testing::WithParamInterface<StopDuringCase>
{
};

TEST_P(ProgramStopDuring, StopsAtOnceAndItsEndChoiceWaitsForTheSequence)
{
    const StopDuringCase &c = GetParam();
    window->SetRows({Cells("600", "1", StepOutput::On)});
    Click(Button("ProgramStart"));
    ASSERT_TRUE(WaitSent("OUT1"));
    ASSERT_TRUE(WaitUntil([] { return ControlState.OutputOn.load(); }));
    if (!c.recall) {
        psusim::SupplyState state = SupplyRig::ConstantCurrentState();
        state.channels[0] = {7500, 1500};
        state.outputOn = true;
        sim->SetState(state);
    }
    // The poll's lines before the sequence's first one are left out.
    const size_t before = sim->ReceivedLines().size();
    bool clicked = false;
    std::string during;
    ProgramRunner::State stateAfterClick = ProgramRunner::State::Running;
    std::string textAfterClick;
    QTimer clicker;
    clicker.setInterval(5);
    QObject::connect(&clicker, &QTimer::timeout, window, [&] {
        const std::vector<std::string> lines = sim->ReceivedLines();
        const auto first = std::find(lines.begin() + static_cast<std::ptrdiff_t>(before),
                                     lines.end(), c.lines.front());
        if (clicked || lines.end() - first < static_cast<std::ptrdiff_t>(c.clickAfter))
            return;
        clicked = true;
        during = *(first + static_cast<std::ptrdiff_t>(c.clickAfter) - 1);
        Click(Button("ProgramStop"));
        stateAfterClick = Runner().CurrentState();
        textAfterClick = Runner().Text();
    });
    clicker.start();
    if (c.recall) {
        ChooseSlot("BitBtn6", windows->recall, "3");
    } else {
        LinkConfirmed();
    }
    // The sequence done: its progress window closed after its status query.
    const auto tail = [&] {
        const std::vector<std::string> lines = sim->ReceivedLines();
        return std::vector<std::string>(
            std::find(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                      c.lines.front()),
            lines.end());
    };
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> lines = tail();
        return std::find(lines.begin(), lines.end(), "STATUS?") != lines.end() &&
               !windows->Querying.isVisible();
    }));
    clicker.stop();
    ASSERT_TRUE(clicked);
    ASSERT_EQ(during, "VSET1?") << "Stop was clicked during the sequence's queries";
    // Stopped at the click, not once the sequence was done.
    EXPECT_EQ(stateAfterClick, ProgramRunner::State::Idle);
    EXPECT_EQ(textAfterClick, "Program stopped");
    // Well after the sequence, whatever the end choice sent has gone: the sequence's own lines
    // whole and in order, then the end choice once.
    QTest::qWait(1500);
    std::vector<std::string> expected = c.lines;
    expected.push_back("OUT0");
    EXPECT_EQ(tail(), expected);
    // Its replies went into its own fields.
    EXPECT_EQ(Text("Edit5"), c.voltage);
    EXPECT_EQ(Text("Edit6"), c.current);
    // The output off at the supply, as the panel shows.
    EXPECT_FALSE(sim->State().outputOn);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(Runner().Text(), "Program stopped");
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ProgramStopDuring,
    ::testing::Values(StopDuringCase{"Link",
                                     false,
                                     {"*IDN?", "VSET1?", "VSET2?", "ISET1?", "ISET2?", "VOUT1?",
                                      "IOUT1?", "VOUT2?", "IOUT2?", "STATUS?", "OUT1"},
                                     2,
                                     "7.500",
                                     "1.500"},
                      StopDuringCase{"Recall",
                                     true,
                                     {"OUT0", "RCL3", "VSET1?", "VSET2?", "ISET1?", "ISET2?",
                                      "VOUT1?", "IOUT1?", "VOUT2?", "IOUT2?", "STATUS?"},
                                     3,
                                     "3.000",
                                     "0.300"}),
    [](const ::testing::TestParamInfo<StopDuringCase> &info) { return info.param.name; });

// A save with the output on switches it off (OUT0 after SAV): the program pauses as for any
// manual change, rather than switching the output back on at its next step.
TEST_F(ProgramSession, ASaveWithTheOutputOnPausesTheProgram)
{
    window->SetRows({Cells("2", "1", StepOutput::On), Cells("60", "2", StepOutput::On)});
    LeaveAsItIs();
    Click(Button("ProgramStart"));
    ASSERT_TRUE(WaitSent("OUT1"));
    ASSERT_TRUE(WaitUntil([] { return ControlState.OutputOn.load(); }));
    ChooseSlot("BitBtn5", windows->save, "2");
    ASSERT_TRUE(WaitSent("SAV2"));
    ASSERT_TRUE(WaitUntil([&] { return Sent("OUT0") > 0; }));
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Paused) << Runner().Text();
    EXPECT_EQ(Label("ProgramText").toStdString(), "Program paused: manual change, step 1 of 2");
    // Well past the first step's end: the second step is not sent, the output stays off.
    QTest::qWait(3000);
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Paused) << Runner().Text();
    EXPECT_FALSE(ControlState.OutputOn);
    const std::vector<std::string> commands = Commands();
    const auto save = std::find(commands.begin(), commands.end(), "SAV2");
    ASSERT_NE(save, commands.end());
    EXPECT_EQ(std::find(save, commands.end(), "OUT1"), commands.end())
        << "the output switched on again after the save";
    EXPECT_EQ(Sent("VSET1:2."), 0u);
}

TEST_F(ProgramSession, ClosingAsksAndNoKeepsTheProgramRunning)
{
    int asked = 0;
    windows->Programs.SetCloseQuestion([&](QWidget *parent) {
        ++asked;
        EXPECT_EQ(parent, &windows->Form1);
        return false;
    });
    window->SetRows({Cells("1", "1", StepOutput::On), Cells("60", "2")});
    Click(Button("ProgramStart"));
    ASSERT_TRUE(WaitSent("OUT1"));
    windows->Form1.close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(windows->Form1.isVisible());
    EXPECT_TRUE(windows->Port.Comm().IsOpen());
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Running);
    // It goes on to its next step.
    ASSERT_TRUE(WaitSent("VSET1:2."));
    EXPECT_EQ(Runner().CurrentStep(), 1u);
    // Paused asks too, from the menu's Exit, and No leaves the poll as it was.
    Click(Button("ProgramPause"));
    const uint8_t op = ControlState.OpCode;
    Named<QAction>(windows->Form1, "Exit1").trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(windows->Form1.isVisible());
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Paused);
    EXPECT_EQ(ControlState.OpCode, op);
    const size_t polled = Count("STATUS?");
    ASSERT_TRUE(WaitUntil([&] { return Count("STATUS?") >= polled + 2; }, 30000));
    EXPECT_EQ(Sent("OUT0"), 0u);
}

TEST_F(ProgramSession, ClosingAsksAndYesStopsTheProgramWithItsEndChoiceThenCloses)
{
    int asked = 0;
    windows->Programs.SetCloseQuestion([&](QWidget *) {
        ++asked;
        return true;
    });
    window->SetRows({Cells("600", "1", StepOutput::On)});
    Click(Button("ProgramStart"));
    ASSERT_TRUE(WaitSent("OUT1"));
    ASSERT_EQ(Runner().CurrentState(), ProgramRunner::State::Running);
    windows->Form1.close();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Runner().CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(Runner().Text(), "Program stopped: the panel is closing");
    // The end choice went out before the port closed.
    ASSERT_TRUE(WaitUntil([&] { return Sent("OUT0") > 0; }));
    QTest::qWait(500);
    EXPECT_EQ(Sent("OUT0"), 1u);
    EXPECT_FALSE(windows->Form1.isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
}

TEST_F(ProgramSession, ClosingWithNoProgramRunningAsksNothing)
{
    int asked = 0;
    windows->Programs.SetCloseQuestion([&](QWidget *) {
        ++asked;
        return false;
    });
    window->SetRows({Cells("1", "1")});
    Click(Button("ProgramStart"));
    ASSERT_TRUE(WaitState(ProgramRunner::State::Idle));
    windows->Form1.close();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(windows->Form1.isVisible());
}

} // namespace
