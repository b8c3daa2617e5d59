// SPDX-License-Identifier: GPL-3.0-or-later
// Random sessions for a fixed set of seeds, one seed chosen by PSU_SESSION_SEED, and short
// fixed schedules that once showed the panel and the supply disagreeing.

#include "tests/session/RandomSession.h"
#include "tests/program/ProgramSteps.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace {

using session::Action;
using session::Kind;

// Sized so that each seed runs well under a minute on a loaded Debug build.
constexpr int kActions = 12;

// How a run may go: a random seed's scenario may find the panel where it cannot be played (no
// program to resume, not polling) and is only counted; a fixed schedule is written for its
// scenarios, and one it could not play would pass without looking at what it names.
enum class Scenarios { MayBeSkipped, AllPlayed };

// name is the seed's replay line, or the fixed schedule's name.
void RunAndExpectNoViolation(const std::string &name, const std::vector<Action> &schedule,
                             Scenarios scenarios = Scenarios::MayBeSkipped)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const session::Outcome outcome = session::Run(schedule, config.path().toStdString());
    std::cout << name << ": " << outcome.actions << " actions, " << outcome.checks << " checks, "
              << outcome.violations.size() << " violations, " << outcome.skipped.size()
              << " skipped\n";
    EXPECT_TRUE(outcome.violations.empty()) << session::Report(name, outcome);
    if (scenarios == Scenarios::AllPlayed) {
        EXPECT_TRUE(outcome.skipped.empty()) << session::Report(name, outcome);
    }
}

std::string SeedName(std::uint32_t seed)
{
    return "seed " + std::to_string(seed) + " (replay: PSU_SESSION_SEED=" + std::to_string(seed) +
           ")";
}

class RandomSession : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P(RandomSession, Run)
{
    RunAndExpectNoViolation(SeedName(GetParam()), session::RandomSchedule(GetParam(), kActions));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSession, ::testing::Values(11u, 23u, 41u, 59u),
                         [](const ::testing::TestParamInfo<std::uint32_t> &info) {
                             return "Seed" + std::to_string(info.param);
                         });

// Short fixed schedules, each one a sequence in which the panel and the supply once disagreed.
struct FixedCase
{
    const char *name;
    std::vector<Action> schedule;
};

void PrintTo(const FixedCase &row, std::ostream *out)
{
    *out << row.name;
}

Action Do(Kind kind, int field = 0, int value = 0, std::string text = {}, bool enter = true,
          int delayMs = 200)
{
    Action action;
    action.delayMs = delayMs;
    action.kind = kind;
    action.field = field;
    action.value = value;
    action.text = std::move(text);
    action.enter = enter;
    return action;
}

// The action, timed to ms after psusim's reply to query k (1..9) of a poll cycle.
Action At(Action action, int k, int ms)
{
    action.atReply = k;
    action.afterMs = ms;
    return action;
}

Action TypeInto(int field, const char *text)
{
    return Do(Kind::Typed, field, 0, text);
}

Action StartProgram(std::vector<ProgramStep> steps, int repeat, EndChoice end)
{
    Action action = Do(Kind::ProgramStart);
    action.program.steps = std::move(steps);
    action.program.repeat = repeat;
    action.program.end = end;
    return action;
}

// One step of three seconds at volts on channel 1 with the output on, run once.
Program OneStepOn(double volts)
{
    Program program;
    program.steps = {Step(3000, volts, kBlank, kBlank, kBlank, StepOutput::On)};
    program.repeat = 1;
    program.end = EndChoice::LeaveAsIs;
    return program;
}

// A program's Start (or Resume) delayMs into a sequence: 1 link, 2 recall, 3 save, 4 mode.
Action InSequence(int sequence, bool resume, int delayMs, Program program)
{
    Action action = Do(Kind::ProgramInSequence, sequence, resume ? 1 : 0, {}, true, delayMs);
    action.program = std::move(program);
    return action;
}

Action SaveWhileRunning(int delayMs, Program program)
{
    Action action = Do(Kind::SaveWhileProgramRuns, 0, 0, {}, true, delayMs);
    action.program = std::move(program);
    return action;
}

Action LastAction(Kind kind, int field, std::string text, Program program)
{
    Action action = Do(kind, field, 0, std::move(text));
    action.program = std::move(program);
    return action;
}

Action ArmRule(int channel, RuleKind kind, double limit, int samples)
{
    Action action = Do(Kind::RuleArm);
    action.rules = {TStopRule{channel, kind, limit, samples}};
    return action;
}

const FixedCase kFixedCases[] = {
    // The text a typed entry is compared with must follow what the supply holds.
    {"TypedTextRepeatedAfterRecall",
     {Do(Kind::Link), TypeInto(1, "3.3"), Do(Kind::Recall, 4), TypeInto(1, "3.3")}},
    // A link and a model choice keep the supply's setpoints; a click steps from them.
    {"LinkThenClick", {Do(Kind::Link), Do(Kind::Click, 1, 1)}},
    {"ModelChoiceThenClick", {Do(Kind::Link), Do(Kind::Model, 3), Do(Kind::Click, 2, -1)}},
    // A text left in a field without Enter stays the user's own through a model choice.
    {"ModelChoiceAfterAnEntryLeftWithTab",
     {Do(Kind::Link), Do(Kind::Typed, 2, 0, "1.78", false), Do(Kind::Model, 1)}},
    // An entry the panel cannot take sends nothing.
    {"EntriesBeyondTheLimitOrNoNumber",
     {Do(Kind::Link), TypeInto(1, "33"), TypeInto(2, "12..5"), TypeInto(4, "3.5")}},
    // One stray byte while polling.
    {"StrayByteWhilePolling", {Do(Kind::Link), Do(Kind::Output), Do(Kind::StrayByte)}},
    // The supply's own panel changes the mode, then switches the output off.
    {"ModeAndOutputChangedAtTheSupply",
     {Do(Kind::Link), Do(Kind::Output), Do(Kind::FrontMode, 0, 1), Do(Kind::FrontOut, 0, 0)}},
    // OFF, a click inside its wait, ON: the click's value goes out before OUT1.
    {"ClickEarlyInsideTheOffWaitThenOn",
     {Do(Kind::Link), Do(Kind::Output), Do(Kind::OutputThenClick, 1, 1, {}, true, 150),
      Do(Kind::Output)}},
    {"ClickLateInsideTheOffWaitThenOn",
     {Do(Kind::Link), Do(Kind::Output), Do(Kind::OutputThenClick, 1, 1, {}, true, 450),
      Do(Kind::Output)}},
    // PARALL with the output on, OFF inside its wait.
    {"OffInsideTheModeWait", {Do(Kind::Link), Do(Kind::Output), Do(Kind::ModeThenOutput, 2)}},
    // A reply lost during a recall, which arms no reply guard, and one doubled while polling:
    // no later reply may land in the row of another query.
    {"ReplyDroppedDuringARecall", {Do(Kind::Link), Do(Kind::Drop), Do(Kind::Recall, 2)}},
    {"ReplyDuplicatedWhilePolling",
     {Do(Kind::Link), Do(Kind::Output), Do(Kind::Duplicate), Do(Kind::Click, 1, 1)}},
    // Short stalls of the UI thread while polling, at two points of a cycle.
    {"UiStallWhilePolling",
     {Do(Kind::Link), Do(Kind::Output), Do(Kind::Stall, 0, 0, {}, true, 300),
      Do(Kind::Stall, 0, 0, {}, true, 650)}},
    // A program's steps while polling, paused, resumed and stopped with its end choice.
    {"ProgramPausedResumedAndStopped",
     {Do(Kind::Link), Do(Kind::Output),
      StartProgram({Step(3000, 5.0, 1.0, kBlank, kBlank), Step(3000, 6.5, kBlank, kBlank, 0.25),
                    Step(3000, kBlank, 0.75, kBlank, kBlank, StepOutput::Off)},
                   2, EndChoice::OutputOff),
      Do(Kind::ProgramPause), Do(Kind::ProgramResume), Do(Kind::ProgramStop)}},
    // A row beyond the model's limits: the program does not start and sends nothing.
    {"ProgramBeyondTheLimitRefused",
     {Do(Kind::Link),
      StartProgram({Step(1000, 3.0, kBlank, kBlank, kBlank, StepOutput::On),
                    Step(1000, 33.0, kBlank, kBlank, kBlank)},
                   1, EndChoice::OutputOff),
      Do(Kind::Output)}},
    // A link while a program runs: the program pauses before the link's queries, so that none of
    // its steps comes between them and their replies.
    {"LinkWhileAProgramRuns",
     {Do(Kind::Link),
      StartProgram({Step(2000, 1.0, kBlank, kBlank, kBlank, StepOutput::Off),
                    Step(2000, 2.0, kBlank, kBlank, kBlank, StepOutput::Off),
                    Step(2000, 3.0, kBlank, kBlank, kBlank, StepOutput::On),
                    Step(2000, 4.0, kBlank, kBlank, kBlank, StepOutput::Off)},
                   2, EndChoice::OutputOff),
      Do(Kind::Link), Do(Kind::ProgramResume), Do(Kind::ProgramStop)}},
    // A rule trips while a program's step holds the output on; the notice is acknowledged.
    {"RuleTripsWhileAProgramRuns",
     {Do(Kind::Link), ArmRule(1, RuleKind::TimeOn, 2, 1),
      StartProgram({Step(3000, 3.0, 0.5, kBlank, kBlank, StepOutput::On),
                    Step(3000, 4.0, kBlank, kBlank, kBlank)},
                   2, EndChoice::LeaveAsIs),
      Do(Kind::AcknowledgeTrip), Do(Kind::RuleDisarm), Do(Kind::ProgramResume)}},
    // Parallel copies channel 1's setpoints into channel 2 at the supply; series then enables
    // channel 2's current again, which must not show (nor step from) its value from before.
    {"ChannelTwoAfterParallelThenSeries",
     {Do(Kind::Link), Do(Kind::Mode, 2), Do(Kind::Mode, 3), Do(Kind::Click, 4, -1)}},
    // A script's settings through the socket between the user's clicks, with the output on (its
    // setpoints go out with the poll) and off, in milli units and as MAX.
    {"ClientBesideTheUser",
     {Do(Kind::Link), Do(Kind::RemoteOutput, 0, 1), Do(Kind::RemoteSet, 1, 0, "7.25"),
      Do(Kind::Click, 1, 1), Do(Kind::RemoteSet, 2, 0, "MAX"), Do(Kind::Output),
      Do(Kind::RemoteSet, 3, 0, "1234MV"), Do(Kind::RemoteMode, 3),
      Do(Kind::RemoteSet, 3, 0, "2")}},
    // While a program runs, a script's settings are refused; a value beyond the limits always.
    {"ClientRefusedWhileAProgramRuns",
     {Do(Kind::Link),
      StartProgram({Step(4000, 2.0, kBlank, kBlank, kBlank, StepOutput::On),
                    Step(4000, 3.0, kBlank, kBlank, kBlank)},
                   1, EndChoice::OutputOff),
      Do(Kind::RemoteSet, 1, 0, "9.5"), Do(Kind::RemoteOutput, 0, 0), Do(Kind::ProgramStop),
      Do(Kind::RemoteSet, 1, 0, "32.5"), Do(Kind::RemoteSet, 2, 0, "4")}},
    // A stray byte early in a cycle, a typed change flushed in it, then a spinner click flushed
    // right after the eighth reply of a later cycle: polling goes on.
    {"ClickFlushedAfterTheEighthReply",
     {Do(Kind::Link), Do(Kind::Output), At(Do(Kind::StrayByte), 1, 20),
      At(TypeInto(4, "1.5"), 2, 50), At(Do(Kind::Click, 3, 1), 8, 0),
      At(Do(Kind::Click, 3, 1), 8, 150), At(Do(Kind::Click, 3, -1), 9, 0)}},
    // A program's Start or Resume clicked inside a sequence: none of its lines comes among the
    // sequence's queries, and the click is not lost without a word.
    {"ProgramStartedDuringALink", {Do(Kind::Link), InSequence(1, false, 400, OneStepOn(2.5))}},
    {"ProgramResumedDuringARecall", {Do(Kind::Link), InSequence(2, true, 700, OneStepOn(3.5))}},
    {"ProgramStartedDuringAModeChange",
     {Do(Kind::Link), Do(Kind::Output), InSequence(4, false, 200, OneStepOn(4.5))}},
    // A save is the user's own change: the program running through it pauses.
    {"SaveWhileAProgramRuns", {Do(Kind::Link), SaveWhileRunning(600, OneStepOn(5.5))}},
    // Once the countdown has run, a script's setting and a program's Start send nothing.
    {"ClientAfterTheCountdown",
     {Do(Kind::Link), Do(Kind::Output),
      LastAction(Kind::ClientAfterCountdown, 1, "6.5", OneStepOn(6.5))}},
    // *OPC? across a device loss answers, and never 1 for a setting that did not leave.
    {"OpcAcrossADeviceLoss",
     {Do(Kind::Link), Do(Kind::Output),
      LastAction(Kind::OpcAcrossDeviceLoss, 1, "7.5", OneStepOn(7.5))}},
};

class FixedSession : public ::testing::TestWithParam<FixedCase>
{
};

TEST_P(FixedSession, Run)
{
    RunAndExpectNoViolation(GetParam().name, GetParam().schedule, Scenarios::AllPlayed);
}

INSTANTIATE_TEST_SUITE_P(Sequences, FixedSession, ::testing::ValuesIn(kFixedCases),
                         [](const ::testing::TestParamInfo<FixedCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(RandomSessionReplay, SeedFromTheEnvironment)
{
    const char *seed = std::getenv("PSU_SESSION_SEED");
    if (!seed || !*seed)
        GTEST_SKIP() << "set PSU_SESSION_SEED to replay a seed";
    const char *actions = std::getenv("PSU_SESSION_ACTIONS");
    const auto value = static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    RunAndExpectNoViolation(
        SeedName(value),
        session::RandomSchedule(value, actions && *actions ? std::atoi(actions) : kActions));
}

} // namespace
