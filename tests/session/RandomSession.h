// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seeded random session: the real windows against psusim over a pseudo-terminal, driven by a
// schedule of user actions mixed with events at the supply, and checked after every action and
// every quiet period against what psusim received and holds.

#include "program/Program.h"
#include "program/StopRule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace session {

enum class Kind {
    Click,     // spinner field (1..4), up when value > 0
    Typed,     // field, text, how (Enter or leave)
    Output,    // the output button
    Mode,      // radio 1..3
    Save,      // slot, OK or Cancel
    Recall,    // slot, OK or Cancel
    Link,      // the link button, confirmed
    Model,     // model 1..3 from the menu
    Reopen,    // the port dialog, COM1 again
    FrontSet,  // at the supply: field, value in thousandths
    FrontOut,  // at the supply: output on (value 1) or off
    FrontMode, // at the supply: mode 0 indep, 1 series, 2 parallel
    StrayByte, // one byte of garbage
    Drop,      // the next reply is lost
    Split,     // the next reply comes in two bursts
    Duplicate, // the next reply comes twice
    Stall,     // the UI thread busy for 0.7 s
    // Two clicks, the second delayMs into the first one's wait: the output button then the
    // spinner of field; a mode radio (field) then the output button.
    OutputThenClick,
    ModeThenOutput,
    // The step program and the stop rules, as their window's buttons would.
    ProgramStart, // program
    ProgramPause,
    ProgramResume,
    ProgramStop,
    RuleArm, // rules, in place of those armed
    RuleDisarm,
    AcknowledgeTrip, // the latched notice of a rule's trip
    // A script's lines through the panel's socket.
    RemoteSet,    // field, text after SOURn:VOLT or SOURn:CURR
    RemoteOutput, // OUTP ON (value 1) or OUTP OFF
    RemoteMode,   // OUTP:MODE as radio 1..3
    // The line and the UI thread as a busy machine makes them.
    Jitter, // psusim's replies from now on come up to value ms later, drawn from seed; 0 ends it
    Stalls, // from now on the UI thread stalls for up to value ms at random moments; 0 ends it
    // A program's Start (value 0) or Resume (value 1) clicked delayMs into a sequence: field 1
    // a link, 2 a recall, 3 a save, 4 a mode change.
    ProgramInSequence,
    // A program started, then a save delayMs later while it runs.
    SaveWhileProgramRuns,
    // The last action of a session: the supply falls silent, and once the countdown has run a
    // script's setting (field, text) and a program's Start follow.
    ClientAfterCountdown,
    // The last action of a session: a script's setting (field, text), the device lost right
    // after it, then the script's *OPC?.
    OpcAcrossDeviceLoss,
};

struct Action
{
    Kind kind = Kind::Link;
    int field = 0;     // 1..4: VSET1, ISET1, VSET2, ISET2 (Edit5..Edit8); or radio, slot, model
    int value = 0;     // step direction, thousandths, output state or mode
    std::string text;  // typed text
    bool enter = true; // typed: Enter, else Tab out of the field; dialogs: OK, else Cancel
    int delayMs = 200; // the second click, or the stall, this long after the action starts
    Program program;   // started
    std::vector<TStopRule> rules; // armed
    // When not 0, the action waits, while the panel polls, until psusim has sent the reply to
    // query atReply (1..9) of a poll cycle, and afterMs more: a click timed to a cycle's step.
    int atReply = 0;
    int afterMs = 0;
    std::uint32_t seed = 0; // Jitter, Stalls
};

std::string Describe(const Action &action);

// The schedule of a seed: a link first, then count actions.
std::vector<Action> RandomSchedule(std::uint32_t seed, int count);

struct Outcome
{
    int actions = 0;
    int checks = 0;
    std::vector<std::string> violations;
    // Scenarios the session could not play as the schedule meant them (no program to resume,
    // no countdown, a click that came after its sequence, a cycle's step that never came):
    // traced, and counted here, so that a schedule written for one can see that it was played.
    std::vector<std::string> skipped;
    std::vector<std::string> trace; // actions, wire lines, boxes and checks in order
    std::string endedEarly;         // why the session could not go on, if it could not
};

// Runs the schedule against a fresh set of windows and a fresh psusim whose ports folder lies
// under configDir. Needs a QApplication. One run per process: a session that ends in the
// Messages window ends the program's control state for good.
Outcome Run(const std::vector<Action> &schedule, const std::string &configDir);

// The whole trace and the violations, for a failing run.
std::string Report(std::uint32_t seed, const Outcome &outcome);
// The same for a fixed schedule, under its name.
std::string Report(const std::string &name, const Outcome &outcome);

} // namespace session
