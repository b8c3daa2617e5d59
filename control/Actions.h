// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The actions a user can take on the supply, one call each. The windows' handlers read their
// widgets and call these; anything else that acts for the user calls the same ones, so that the
// limits and rules in them hold for every caller. An action shows on the panel what it did, as
// it always has, and also returns it for a caller that reports elsewhere.
//
// The setpoint, output, mode, save and recall actions tell the action listeners who acts as they
// begin (control/ActionListeners.h); by says who: the user unless a program or a client calls.
//
// UI thread only. An action may wait, serving the UI queue, and may then be abandoned (it throws
// Abandoned, see RunHandler): a caller runs it inside RunHandler, as the window handlers do.

#include "control/ActionListeners.h"
#include "control/ControlState.h"
#include "control/FrontPanel.h"
#include "control/OutputMode.h"
#include "control/PanelTexts.h"

#include <cstdint>
#include <functional>
#include <string>

enum class Outcome {
    Done,      // carried out, or nothing was needed (the supply holds it already)
    Refused,   // not carried out; reason says why
    Deferred,  // taken, and sent by the poll cycle (a setpoint while the output is on)
    NotLinked, // no supply linked behind the port: nothing was sent
};

struct ActionResult
{
    Outcome outcome = Outcome::Done;
    // Why it was refused or not linked, in the panel's words; empty otherwise.
    std::string reason;

    bool operator==(const ActionResult &other) const
    {
        return outcome == other.outcome && reason == other.reason;
    }
};

ActionResult Done();
ActionResult Deferred();
ActionResult Refused(const std::string &reason);
// The supply is not linked: before the first link, and once the panel has dropped to the state
// before one (a device loss, another port opened) until the next.
ActionResult NotLinked();

constexpr const char *kNotLinkedText = QT_TRANSLATE_NOOP("PanelText", "Not linked");
constexpr const char *kLineNotSentText = QT_TRANSLATE_NOOP("PanelText", "Not sent");
constexpr const char *kOutputKeptOffText =
    QT_TRANSLATE_NOOP("PanelText", "Output kept off: a setpoint change was not sent");
constexpr const char *kModeNotChangedText = QT_TRANSLATE_NOOP("PanelText", "Mode not changed");
// A newer mode change, clicked or reported by the supply, came while this one waited.
constexpr const char *kModeSupersededText =
    QT_TRANSLATE_NOOP("PanelText", "Mode changed again meanwhile");

// After the timeout countdown, until the next link, an action called by a program or a client
// sends nothing and returns NoAnswer() (the user's own windows go on as the countdown left them).
constexpr const char *kNoAnswerText =
    QT_TRANSLATE_NOOP("PanelText", "the supply does not answer, nothing more is sent");
ActionResult NoAnswer();
// True when an action called by by must send nothing, the supply having stopped answering.
bool SilencedFor(Actor by);

// The operation code that selects mode (opTrackIndep, opTrackParallel, opTrackSeries), and back;
// independent for a code that is no mode.
int ModeCode(OutputMode mode);
OutputMode ModeOfCode(int code);

// Sets a setpoint field (Edit5..Edit8) to text as if the user typed it and pressed Enter: the
// field shows it, then the entry is checked against the selected model and sent, or deferred
// while the output is on, or refused with the reason status panel 3 shows.
ActionResult EnterSetpoint(Field field, const std::string &text, Actor by = Actor::User);
// One step of the selected model up or down on a setpoint field, as its spinner does.
ActionResult StepSetpoint(Field field, bool up, Actor by = Actor::User);

// The output on (the setpoint changes still waiting go first, then polling starts) or off.
// Nothing is done when the panel shows the output so already. lineWritten, when given, tells
// whether the OUT1 / OUT0 line was written whole, even when the action is abandoned afterwards.
ActionResult SwitchOutput(bool on, Actor by = Actor::User, bool *lineWritten = nullptr);
// The output button: on when it is off, off when it is on.
ActionResult ToggleOutput();

// A click on mode's radio: nothing when it is checked already; otherwise it is checked and the
// mode is selected as by ModeChosen.
ActionResult SelectMode(OutputMode mode, Actor by = Actor::User);
// Mode's radio has just become checked (its handler): the mode command goes out, the setpoint
// controls follow the mode, and with the output on it is then switched off.
ActionResult ModeChosen(OutputMode mode, Actor by = Actor::User);

// Save to the memory slot the text names, as the Save dialog's OK (which closes it first).
// lineWritten, when given, tells whether the save line was written whole, even when the action
// is abandoned afterwards.
ActionResult SaveToSlot(const std::string &slot, Actor by = Actor::User,
                        bool *lineWritten = nullptr);
// Recall the memory slot the text names, as the Recall dialog's OK, and read the supply's state
// afresh. pollStopped runs once the poll has been given time to stop, as the progress window
// opens (the dialog closes then). lineWritten, when given, tells whether the recall line was
// written whole, even when the action is abandoned afterwards.
ActionResult RecallSlot(const std::string &slot, const std::function<void()> &pollStopped = {},
                        Actor by = Actor::User, bool *lineWritten = nullptr);

// Links to the supply: resetConfirmed is the answer to "Do you Reset?"; without it nothing
// happens.
ActionResult LinkSupply(bool resetConfirmed);

// Selects model 1..3: its captions and resolution; nothing is sent.
ActionResult SelectModel(int model);
