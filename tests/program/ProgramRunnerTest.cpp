// SPDX-License-Identifier: GPL-3.0-or-later
// The step program runner through the real serial component against psusim over a
// pseudo-terminal: each step's lines on the wire in order, with the output off and on; a manual
// change pausing it and Resume going on; Start and Resume refused and a due step held while a
// sequence waits; Stop's end choice, and the end choice waiting for a sequence; a program with a
// bad row refused whole; a supply that can no longer be reached stopping it with nothing more sent;
// and the runner following the clock it is given.

#include "program/ProgramRunner.h"
#include "control/Init.h"
#include "program/RuleMonitor.h"
#include "tests/integration/WireChecks.h"
#include "tests/program/ProgramSteps.h"
#include "tests/support/SupplyRig.h"
#include "tests/support/WindowHandlers.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

Program MakeProgram(std::vector<ProgramStep> steps, EndChoice end = EndChoice::OutputOff)
{
    Program program;
    program.steps = std::move(steps);
    program.end = end;
    return program;
}

// The lines that set something: the poll's queries left out.
std::vector<std::string> Commands(const std::vector<std::string> &lines)
{
    std::vector<std::string> commands;
    for (const std::string &line : lines) {
        if (!IsQuery(line))
            commands.push_back(line);
    }
    return commands;
}

class Runner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.SetConstantCurrentState();
        QString reason;
        ASSERT_TRUE(rig.Open(&reason)) << reason.toStdString();
        SupplyRig::ActAsLinked();
        ControlState.ModelIndex = 1;
        ControlState.TrackCommand = "TRACK0";
        for (Field f : {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8})
            rig.panel.SetFieldText(f, "1.000");
    }

    void TearDown() override { runner.Stop(); }

    bool WaitIdle(int deadlineMs = 30000)
    {
        return SupplyRig::WaitUntil(
            [&] { return runner.CurrentState() == ProgramRunner::State::Idle; }, deadlineMs);
    }

    // Nothing has gone out since before: a probe line, sent once the runner had its chance,
    // is the first line psusim receives after them.
    void ExpectNothingSentSince(size_t before)
    {
        ControlState.OpCode = opRecall; // arms no reply guard: the probe waits for nothing
        SupplyRig::Handle([] { SendCommand("STATUS?"); });
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.Lines().size() > before; }));
        const auto lines = rig.Lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
                  std::vector<std::string>{"STATUS?"});
    }

    SupplyRig rig;
    ProgramRunner runner;
};

TEST_F(Runner, ThreeStepsWithTheOutputOffGoOutInOrderAtOnce)
{
    ASSERT_TRUE(runner.Start(
        MakeProgram({Step(1000, 1, 0.5, kBlank, kBlank), Step(1000, 2, kBlank, 3, kBlank),
                     Step(1000, kBlank, 0.75, kBlank, 0.25)},
                    EndChoice::LeaveAsIs)))
        << runner.Text();
    EXPECT_EQ(runner.Text(), "Program: step 1 of 3, 00:00:03 left");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(runner.Text(), "Program ended");
    EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"VSET1:1.", "ISET1:0.5", "VSET1:2.",
                                                     "VSET2:3.", "ISET1:0.75", "ISET2:0.25"}));
    // The fields show what the program set.
    EXPECT_EQ(rig.panel.FieldText(Field::Edit5), "2.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit8), "0.250");
}

TEST_F(Runner, WithTheOutputOnTheStepsGoOutWithThePollInOrder)
{
    ASSERT_TRUE(runner.Start(
        MakeProgram({Step(1000, 1, 0.5, kBlank, kBlank, StepOutput::On),
                     Step(1000, 2, kBlank, 3, kBlank), Step(1000, kBlank, 0.75, kBlank, 0.25)})))
        << runner.Text();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(runner.Text(), "Program ended");
    ASSERT_TRUE(rig.WaitForLine("OUT0"));
    ASSERT_TRUE(rig.WaitForLine("ISET2:0.25"));
    // The setpoints in the steps' order; step 1's before the output comes on, the others after
    // it as the poll sends them (how many at a time is the poll's affair); the end choice
    // switches the output off once.
    const std::vector<std::string> commands = Commands(rig.Lines());
    std::vector<std::string> setpoints;
    for (const std::string &line : commands) {
        if (line.rfind("OUT", 0) != 0)
            setpoints.push_back(line);
    }
    EXPECT_EQ(setpoints, (std::vector<std::string>{"VSET1:1.", "ISET1:0.5", "VSET1:2.", "VSET2:3.",
                                                   "ISET1:0.75", "ISET2:0.25"}));
    const auto on = PositionsOf(commands, "OUT1");
    const auto off = PositionsOf(commands, "OUT0");
    ASSERT_EQ(on.size(), 1u);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(on.front(), 2u);
    EXPECT_GT(off.front(), on.front());
    EXPECT_FALSE(ControlState.OutputOn);
}

TEST_F(Runner, RepeatsRunThePassesInTurn)
{
    Program program =
        MakeProgram({Step(1000, 1, kBlank, kBlank, kBlank), Step(1000, 2, kBlank, kBlank, kBlank)});
    program.repeat = 2;
    ASSERT_TRUE(runner.Start(program));
    EXPECT_EQ(runner.Text(), "Program: step 1 of 2, pass 1 of 2, 00:00:04 left");
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return runner.CurrentPass() == 1; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(runner.Text(), "Program ended");
    EXPECT_EQ(rig.Lines(),
              (std::vector<std::string>{"VSET1:1.", "VSET1:2.", "VSET1:1.", "VSET1:2."}));
}

TEST_F(Runner, AManualChangePausesItAndResumeGoesOnFromTheStepItWasIn)
{
    int changes = 0;
    QObject::connect(&runner, &ProgramRunner::Changed, [&] { ++changes; });
    ASSERT_TRUE(runner.Start(
        MakeProgram({Step(1000, 1, kBlank, kBlank, kBlank), Step(1000, 2, kBlank, kBlank, kBlank),
                     Step(1000, 3, kBlank, kBlank, kBlank)})));
    ASSERT_TRUE(rig.WaitForLine("VSET1:1."));
    SupplyRig::Handle([] { EnterSetpoint(Field::Edit6, "0.9"); });
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Paused);
    EXPECT_EQ(runner.Text(), "Program paused: manual change, step 1 of 3");
    EXPECT_GT(changes, 0);
    ASSERT_TRUE(rig.WaitForLine("ISET1:0.9"));
    // Paused for longer than the whole program: nothing of it goes out meanwhile.
    SupplyRig::Serve(3500);
    EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"VSET1:1.", "ISET1:0.9"}));

    ASSERT_TRUE(runner.Resume()) << runner.Text();
    EXPECT_EQ(runner.CurrentStep(), 0u);
    ASSERT_TRUE(WaitIdle());
    // Step 1 again (the supply holds its voltage already, so nothing for it), then 2 and 3.
    EXPECT_EQ(rig.Lines(),
              (std::vector<std::string>{"VSET1:1.", "ISET1:0.9", "VSET1:2.", "VSET1:3."}));
}

// A handler's wait stands for any sequence (a link, a recall, a mode change): inside it Start and
// Resume are refused with the reason, and a step that falls due is sent only once it has ended.
TEST_F(Runner, WhileASequenceWaitsStartAndResumeAreRefusedAndADueStepWaitsForItsEnd)
{
    const Program program =
        MakeProgram({Step(1000, 1, kBlank, kBlank, kBlank), Step(4000, 2, kBlank, kBlank, kBlank)},
                    EndChoice::LeaveAsIs);
    const std::string busy = "the panel is busy; try again once it is done";
    bool started = true;
    std::string startText;
    SupplyRig::Handle([&] {
        QTimer::singleShot(100, [&] {
            started = runner.Start(program);
            startText = runner.Text();
        });
        WaitTicks(400);
    });
    EXPECT_FALSE(started);
    EXPECT_EQ(startText, "Program not started: " + busy);
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(rig.Lines(), std::vector<std::string>{});

    ASSERT_TRUE(runner.Start(program)) << runner.Text();
    ASSERT_TRUE(rig.WaitForLine("VSET1:1."));
    // Step 2 falls due a second in, while the handler still waits.
    std::vector<std::string> duringTheWait;
    SupplyRig::Handle([&] {
        WaitTicks(2500);
        duringTheWait = rig.Lines();
    });
    EXPECT_EQ(duringTheWait, std::vector<std::string>{"VSET1:1."});
    ASSERT_TRUE(rig.WaitForLine("VSET1:2."));
    EXPECT_EQ(runner.CurrentStep(), 1u);

    runner.Pause();
    bool resumed = true;
    std::string resumeText;
    SupplyRig::Handle([&] {
        QTimer::singleShot(100, [&] {
            resumed = runner.Resume();
            resumeText = runner.Text();
        });
        WaitTicks(400);
    });
    EXPECT_FALSE(resumed);
    EXPECT_EQ(resumeText, "Program not resumed: " + busy);
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Paused);
    ASSERT_TRUE(runner.Resume()) << runner.Text();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(runner.Text(), "Program ended");
    EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"VSET1:1.", "VSET1:2."}));
}

TEST_F(Runner, APauseFromTheWindowSaysSoAndSendsNothing)
{
    ASSERT_TRUE(runner.Start(MakeProgram(
        {Step(1000, 1, kBlank, kBlank, kBlank), Step(1000, 2, kBlank, kBlank, kBlank)})));
    ASSERT_TRUE(rig.WaitForLine("VSET1:1."));
    runner.Pause();
    EXPECT_EQ(runner.Text(), "Program paused, step 1 of 2");
    SupplyRig::Serve(2500);
    ExpectNothingSentSince(1);
}

struct EndRow
{
    const char *name;
    EndChoice end;
    void (ProgramRunner::*stop)();
    const char *text;
    size_t offLines;
    bool outputOnAfter;
};

// clang-format off
const EndRow kEndRows[] = {
    {"OutputOff", EndChoice::OutputOff, &ProgramRunner::Stop, "Program stopped", 1, false},
    {"LeaveAsIs", EndChoice::LeaveAsIs, &ProgramRunner::Stop, "Program stopped", 0, true},
    {"Closing", EndChoice::OutputOff, &ProgramRunner::StopForClosing,
     "Program stopped: the panel is closing", 1, false},
};
// clang-format on

class RunnerStop : public Runner, public ::testing::WithParamInterface<EndRow>
{
};

TEST_P(RunnerStop, AppliesTheEndChoice)
{
    ASSERT_TRUE(runner.Start(
        MakeProgram({Step(60000, 1, kBlank, kBlank, kBlank, StepOutput::On)}, GetParam().end)));
    ASSERT_TRUE(rig.WaitForLine("OUT1"));
    (runner.*GetParam().stop)();
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(runner.Text(), GetParam().text);
    if (GetParam().offLines > 0)
        ASSERT_TRUE(rig.WaitForLine("OUT0"));
    else
        SupplyRig::Serve(1500);
    EXPECT_EQ(rig.CountLines("OUT0"), GetParam().offLines);
    EXPECT_EQ(ControlState.OutputOn.load(), GetParam().outputOnAfter);
}

INSTANTIATE_TEST_SUITE_P(, RunnerStop, ::testing::ValuesIn(kEndRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Stop, or the program's end, while a sequence waits with the output on: the program is stopped
// at once, and its end choice goes out only after the sequence, and only while the supply can
// still be reached then.
struct BusyEndRow
{
    const char *name;
    // Stop clicked inside the wait, shown stopped at once; or else the program's own end falls due
    // in it, looked at (as a step is) once the wait is over.
    bool stop;
    const char *text;
    std::function<void()> meanwhile; // later inside the wait
    size_t offAfter;                 // OUT0 lines after the wait
};

// clang-format off
const BusyEndRow kBusyEndRows[] = {
    {"Stop", true, "Program stopped", nullptr, 1},
    {"End", false, "Program ended", nullptr, 1},
    {"StopThenDeviceLost", true, "Program stopped", [] { LoseDevice("COM1"); }, 0},
    {"StopThenCountdown", true, "Program stopped", [] { ControlState.TimedOut = true; }, 0},
    {"StopThenUnlinked", true, "Program stopped", [] { ControlState.Linked = false; }, 0},
};
// clang-format on

class RunnerBusyEnd : public Runner, public ::testing::WithParamInterface<BusyEndRow>
{
};

TEST_P(RunnerBusyEnd, TheEndChoiceWaitsForTheSequenceAndGoesOnlyIfTheSupplyCanStillBeReached)
{
    const BusyEndRow &row = GetParam();
    ASSERT_TRUE(runner.Start(
        MakeProgram({Step(row.stop ? 60000 : 1000, 1, kBlank, kBlank, kBlank, StepOutput::On)})));
    ASSERT_TRUE(rig.WaitForLine("OUT1"));
    ProgramRunner::State inTheWait = ProgramRunner::State::Running;
    std::string textInTheWait;
    std::vector<std::string> duringTheWait;
    SupplyRig::Handle([&] {
        if (row.stop)
            QTimer::singleShot(100, [&] { runner.Stop(); });
        // Well past the 1 s step's end.
        WaitTicks(2500);
        inTheWait = runner.CurrentState();
        textInTheWait = runner.Text();
        if (row.meanwhile)
            row.meanwhile();
        duringTheWait = Commands(rig.Lines());
    });
    if (row.stop) {
        EXPECT_EQ(inTheWait, ProgramRunner::State::Idle);
        EXPECT_EQ(textInTheWait, row.text);
    } else {
        EXPECT_EQ(inTheWait, ProgramRunner::State::Running);
    }
    EXPECT_EQ(duringTheWait, (std::vector<std::string>{"VSET1:1.", "OUT1"}));
    if (row.offAfter > 0) {
        ASSERT_TRUE(rig.WaitForLine("OUT0"));
    }
    SupplyRig::Serve(1500);
    EXPECT_EQ(rig.CountLines("OUT0"), row.offAfter);
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(runner.Text(), row.text);
}

INSTANTIATE_TEST_SUITE_P(, RunnerBusyEnd, ::testing::ValuesIn(kBusyEndRows),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadProgramRow
{
    const char *name;
    const char *trackCommand;
    std::vector<ProgramStep> steps;
    const char *text;
};

// clang-format off
const BadProgramRow kBadPrograms[] = {
    {"BeyondTheLimits", "TRACK0",
     {Step(1000, 1, kBlank, kBlank, kBlank, StepOutput::On), Step(1000, 33, kBlank, kBlank, kBlank)},
     "Program not started: Row 2: CH1 33 V is beyond 32 V"},
    {"NotInTheMode", "TRACK2",
     {Step(1000, 1, kBlank, kBlank, kBlank), Step(1000, kBlank, kBlank, kBlank, 1)},
     "Program not started: Row 2: CH2 current is not set in parallel mode"},
    {"Empty", "TRACK0", {}, "Program not started: The program has no steps"},
};
// clang-format on

class RunnerRefused : public Runner, public ::testing::WithParamInterface<BadProgramRow>
{
};

TEST_P(RunnerRefused, ABadRowRefusesTheWholeProgramAndNothingIsSent)
{
    ControlState.TrackCommand = GetParam().trackCommand;
    EXPECT_FALSE(runner.Start(MakeProgram(GetParam().steps)));
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(runner.Text(), GetParam().text);
    SupplyRig::Serve(1500);
    ExpectNothingSentSince(0);
}

INSTANTIATE_TEST_SUITE_P(, RunnerRefused, ::testing::ValuesIn(kBadPrograms),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Runner, DoesNotStartUnlinked)
{
    ControlState.Linked = false;
    EXPECT_FALSE(runner.Start(MakeProgram({Step(1000, 1, kBlank, kBlank, kBlank)})));
    EXPECT_EQ(runner.Text(), "Program not started: not linked, nothing more is sent");
    ExpectNothingSentSince(0);
}

TEST_F(Runner, AStepTheActionRefusesStopsItAndSaysWhy)
{
    // Within model 3's current range at the start; the model is changed to 1 meanwhile, which
    // is no change at the supply, so the program goes on until the action refuses the step.
    ControlState.ModelIndex = 3;
    ASSERT_TRUE(runner.Start(MakeProgram({Step(1000, 1, kBlank, kBlank, kBlank, StepOutput::On),
                                          Step(1000, kBlank, 4, kBlank, kBlank),
                                          Step(1000, 3, kBlank, kBlank, kBlank)})));
    ASSERT_TRUE(rig.WaitForLine("OUT1"));
    SupplyRig::Handle([] { SelectModel(1); });
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(runner.Text(), "Program stopped: step 2 refused: 4.000 A is beyond 3.2 A");
    // Its end choice applied; nothing of the refused step or after it sent.
    ASSERT_TRUE(rig.WaitForLine("OUT0"));
    EXPECT_EQ(rig.CountLines("ISET1:4."), 0u);
    EXPECT_EQ(rig.CountLines("VSET1:3."), 0u);
}

struct LossRow
{
    const char *name;
    std::function<void()> lose;
    const char *text;
};

// The port stays open behind the loss, so that a line sent after it would still be seen.
const LossRow kLossRows[] = {
    {"DeviceLost", [] { SupplyRig::Handle([] { LoseDevice("COM1"); }); },
     "Program stopped: device lost, nothing more is sent"},
    {"Countdown", [] { ControlState.ProgressMode = pmCountdown; },
     "Program stopped: the supply does not answer, nothing more is sent"},
};

class RunnerLoss : public Runner, public ::testing::WithParamInterface<LossRow>
{
};

TEST_P(RunnerLoss, StopsAndSendsNothingMore)
{
    ASSERT_TRUE(runner.Start(
        MakeProgram({Step(1000, 1, kBlank, kBlank, kBlank), Step(1000, 2, kBlank, kBlank, kBlank),
                     Step(1000, 3, kBlank, kBlank, kBlank)})));
    ASSERT_TRUE(rig.WaitForLine("VSET1:1."));
    GetParam().lose();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(runner.Text(), GetParam().text);
    SupplyRig::Serve(2500);
    EXPECT_EQ(rig.Lines(), std::vector<std::string>{"VSET1:1."});
}

INSTANTIATE_TEST_SUITE_P(, RunnerLoss, ::testing::ValuesIn(kLossRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Paused or running, a trip ends the program with the trip named and leaves the switch-off to the
// rule: the end choice would send a second OUT0.
class RunnerTrip : public Runner, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RunnerTrip, EndsItWithTheTripNamedAndOneSwitchOff)
{
    const bool paused = GetParam();
    TRuleMonitor monitor;
    std::vector<TTrip> trips;
    QObject::connect(&monitor, &TRuleMonitor::Tripped, &runner, &ProgramRunner::StopOnTrip);
    QObject::connect(&monitor, &TRuleMonitor::Tripped,
                     [&](const TTrip &trip) { trips.push_back(trip); });
    monitor.Arm({TStopRule{1, RuleKind::CurrentBelow, 0.5, 1}});
    ASSERT_TRUE(
        runner.Start(MakeProgram({Step(600000, kBlank, kBlank, kBlank, kBlank, StepOutput::On)})));
    ASSERT_TRUE(rig.WaitForLine("OUT1"));
    if (paused) {
        runner.Pause();
        ASSERT_EQ(runner.CurrentState(), ProgramRunner::State::Paused);
    }
    // 12 V into 100 ohm: 0.12 A, below the rule's 0.5 A.
    ASSERT_TRUE(rig.sim.SetLoad(1, 100.0));
    ASSERT_TRUE(rig.WaitForLine("OUT0", 60000));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(trips.size(), 1u);
    const std::string trip = TripText(trips[0]);
    ASSERT_EQ(trip.rfind("Stopped: ", 0), 0u) << trip;
    EXPECT_EQ(runner.Text(), "Program stopped: " + trip.substr(9));
    EXPECT_EQ(runner.Text().rfind("Program stopped: CH1 current 0.120 A below 0.500 A", 0), 0u)
        << runner.Text();
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !ControlState.OutputOn; }));
    SupplyRig::Serve(3000);
    // The rule's switch-off is the last thing sent: the program sends nothing after it.
    EXPECT_EQ(Commands(rig.Lines()), (std::vector<std::string>{"OUT1", "OUT0"}));
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Idle);
}

INSTANTIATE_TEST_SUITE_P(, RunnerTrip, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Paused" : "Running"; });

TEST(RunnerClock, StepsFollowTheClockItIsGiven)
{
    SupplyRig rig;
    ASSERT_TRUE(rig.Open());
    SupplyRig::ActAsLinked();
    ControlState.ModelIndex = 1;
    ControlState.TrackCommand = "TRACK0";
    const Clock::time_point t0 = Clock::now();
    Clock::time_point now = t0;
    ProgramRunner runner([&] { return now; });
    ASSERT_TRUE(runner.Start(
        MakeProgram({Step(1000, 1, kBlank, kBlank, kBlank), Step(2000, 2, kBlank, kBlank, kBlank),
                     Step(1000, 3, kBlank, kBlank, kBlank)})));
    ASSERT_TRUE(rig.WaitForLine("VSET1:1."));
    // Real time passes, the given clock does not: still the first step, its time left unchanged.
    SupplyRig::Serve(2000);
    EXPECT_EQ(runner.CurrentStep(), 0u);
    EXPECT_EQ(runner.Text(), "Program: step 1 of 3, 00:00:04 left");
    // Half way into the second step.
    now = t0 + std::chrono::milliseconds(2000);
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return runner.CurrentStep() == 1; }));
    ASSERT_TRUE(rig.WaitForLine("VSET1:2."));
    ASSERT_TRUE(SupplyRig::WaitUntil(
        [&] { return runner.Text() == "Program: step 2 of 3, 00:00:02 left"; }));
    ASSERT_TRUE(runner.Left());
    EXPECT_EQ(runner.Left()->stepMs, 1000);
    EXPECT_EQ(runner.Left()->programMs, 2000);
    // Paused for an hour of the given clock: the third step still begins a second after resume.
    runner.Pause();
    now += std::chrono::hours(1);
    ASSERT_TRUE(runner.Left());
    EXPECT_EQ(runner.Left()->stepMs, 1000);
    EXPECT_EQ(runner.Left()->programMs, 2000);
    ASSERT_TRUE(runner.Resume());
    EXPECT_EQ(runner.CurrentStep(), 1u);
    now += std::chrono::milliseconds(999);
    SupplyRig::Serve(1500);
    EXPECT_EQ(runner.CurrentStep(), 1u);
    now += std::chrono::milliseconds(1);
    ASSERT_TRUE(rig.WaitForLine("VSET1:3."));
    now += std::chrono::milliseconds(1000);
    ASSERT_TRUE(
        SupplyRig::WaitUntil([&] { return runner.CurrentState() == ProgramRunner::State::Idle; }));
    EXPECT_EQ(runner.Text(), "Program ended");
    EXPECT_FALSE(runner.Left());
}

} // namespace
