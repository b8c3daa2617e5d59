// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the program: closing the main window (or the timeout window, or Exit) must end the
// message loop at once, whatever wait, sequence or box is under way. Closing is final for the
// process, so each scenario runs the real loop in a child process of its own.

#include "tests/ui/WindowsFixture.h"

#include "control/Init.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <thread>

namespace {

struct ShutdownCase
{
    const char *name;
    // Started from inside the message loop, as a user action would be.
    std::function<void(TProjectWindows &)> during;
    int actAfterMs;
    // What ends the program, fired from a timer while `during` may still be running.
    std::function<void(TProjectWindows &)> act;
    // Checked once the loop has ended; linesAtAct is what the wire held right after the act.
    std::function<bool(TProjectWindows &, const WireCapture &wire, size_t linesAtAct)> check;
};

void PrintTo(const ShutdownCase &row, std::ostream *os)
{
    *os << row.name;
}

bool NoBoxOpen()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
            return false;
    }
    return true;
}

bool AllWindowsHidden(TProjectWindows &w)
{
    for (QWidget *window : std::initializer_list<QWidget *>{
             &w.Form1, &w.Querying, &w.save, &w.recall, &w.Form2, &w.Messages, &w.Form3}) {
        if (window->isVisible())
            return false;
    }
    return NoBoxOpen();
}

// Exit codes: 0 ended and checked, 2 ended but the check failed, 3 never ended.
[[noreturn]] void RunProgram(const ShutdownCase &row)
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        std::_Exit(3);
    }).detach();
    ControlState.Reset();
    WireCapture wire;
    TProjectWindows windows;
    wire.Install();
    windows.Form1.show();
    size_t linesAtAct = 0;
    QTimer::singleShot(0, [&] { row.during(windows); });
    QTimer::singleShot(row.actAfterMs, [&] {
        row.act(windows);
        linesAtAct = wire.Lines().size();
    });
    QApplication::exec();
    // Anything still running would show itself by sending more.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    std::_Exit(row.check(windows, wire, linesAtAct) ? 0 : 2);
}

void CloseMain(TProjectWindows &w)
{
    w.Form1.close();
}

const ShutdownCase kShutdowns[] = {
    {"CloseDuringTimeoutCountdown",
     [](TProjectWindows &) {
         RunHandler([] {
             ControlState.OpCode = opLinkQuery;
             ControlState.AwaitingReply = true;
             SendCommand("VSET1?");
         });
     },
     1500, CloseMain,
     [](TProjectWindows &w, const WireCapture &, size_t) {
         // A countdown run to its end would have closed the progress and shown Messages.
         return ControlState.ProgressMode == pmCountdown && ControlState.OpCode == opIdle &&
                AllWindowsHidden(w);
     }},
    {"CloseWithErrorBoxOpen",
     [](TProjectWindows &w) { RunHandler([&] { w.ShowErrorBox("发送失败 !"); }); }, 300, CloseMain,
     [](TProjectWindows &w, const WireCapture &, size_t) { return AllWindowsHidden(w); }},
    {"CloseDuringRecall",
     [](TProjectWindows &w) {
         ControlState.Linked = true;
         w.Form1.SetPanel1Enabled(true);
         QTest::mouseClick(&Named<QPushButton>(w.Form1, "BitBtn6"), Qt::LeftButton);
         QTest::mouseClick(&Named<QPushButton>(w.recall, "Button1"), Qt::LeftButton);
     },
     1200, CloseMain,
     [](TProjectWindows &w, const WireCapture &wire, size_t linesAtAct) {
         return wire.Lines().size() == linesAtAct && linesAtAct < 11 && AllWindowsHidden(w);
     }},
    {"CloseWhilePolling",
     [](TProjectWindows &w) {
         ControlState.Linked = true;
         w.Form1.SetPanel1Enabled(true);
         QTest::mouseClick(&Named<QPushButton>(w.Form1, "BitBtn4"), Qt::LeftButton);
     },
     700, CloseMain,
     [](TProjectWindows &w, const WireCapture &wire, size_t linesAtAct) {
         return wire.Lines().size() == linesAtAct && !PollWorkerAlive() &&
                ControlState.OpCode == opIdle && AllWindowsHidden(w);
     }},
    {"MessagesOkEndsTheProgram",
     [](TProjectWindows &) { RunHandler([] { ShowTimeoutMessage(); }); }, 200,
     [](TProjectWindows &w) {
         QTest::mouseClick(&Named<QPushButton>(w.Messages, "Button1"), Qt::LeftButton);
     },
     [](TProjectWindows &w, const WireCapture &, size_t) { return AllWindowsHidden(w); }},
    {"MessagesCloseBoxEndsTheProgram",
     [](TProjectWindows &) { RunHandler([] { ShowTimeoutMessage(); }); }, 200,
     [](TProjectWindows &w) { w.Messages.close(); },
     [](TProjectWindows &w, const WireCapture &, size_t) { return AllWindowsHidden(w); }},
    {"ExitMenuEndsTheProgram", [](TProjectWindows &) {}, 100,
     [](TProjectWindows &w) { Named<QAction>(w.Form1, "Exit1").trigger(); },
     [](TProjectWindows &w, const WireCapture &, size_t) {
         return ControlState.OpCode == opIdle && AllWindowsHidden(w);
     }},
};

class ShutdownDeathTest : public ::testing::TestWithParam<ShutdownCase>
{
};

TEST_P(ShutdownDeathTest, ProgramEndsAndLeavesNothingRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunProgram(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Program, ShutdownDeathTest, ::testing::ValuesIn(kShutdowns),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
