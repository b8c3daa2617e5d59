// SPDX-License-Identifier: GPL-3.0-or-later
// Switching the output on and off, and the output-mode logic behind the three mode radios.

#include "control/Actions.h"
#include "control/Init.h"
#include "control/PanelTexts.h"
#include "control/SupplyReplies.h"
#include "control/WaitsInternal.h"

namespace {

// Sends, from the UI thread, the setpoint changes that the poll has not sent. True when none is
// left waiting.
bool SendPendingSetpoints()
{
    if (ControlState.PendingSetpoint.Any())
        FlushPendingSetpoint();
    return !ControlState.PendingSetpoint.Any();
}

} // namespace

bool SwitchOutputOn(bool *lineWritten)
{
    // The output never comes on at a setpoint older than the user's last change: what still
    // waits goes out first, and the output stays off unless all of it went.
    ControlState.OpCode = opOutputOn;
    if (!SendPendingSetpoints()) {
        ControlState.OpCode = opIdle;
        Panel().SetStatusText(StatusPanel::Panel3, kOutputKeptOffText);
        return false;
    }
    const bool written = SendCommand("OUT1");
    if (lineWritten)
        *lineWritten = written;
    ControlState.ReplyMode = rmMonitor;
    Panel().SetOutputCaption(QT_TRANSLATE_NOOP("PanelText", "ON"));
    ControlState.OutputOn = true;
    ++ControlState.OutputOnCount;
    ControlState.OutputOnSince = std::chrono::steady_clock::now();
    ControlState.PollEnabled = true;
    RestartReplyCount(0);
    return true;
}

void SwitchOutputOff(bool *lineWritten)
{
    ControlState.PollEnabled = false;
    // Once the poll is silenced the output goes off, whatever fails in a handler run meanwhile;
    // the sequences around this one are abandoned only afterwards.
    WaitTicksThroughAbandon(500);
    ControlState.OpCode = opOutputOff;
    const bool written = SendCommand("OUT0");
    if (lineWritten)
        *lineWritten = written;
    ControlState.ReplyMode = rmNone;
    Panel().SetOutputCaption(QT_TRANSLATE_NOOP("PanelText", "OFF"));
    ControlState.OutputOn = false;
    RestartReplyCount(255);
    ClearReadouts();
    SendPendingSetpointsWithOutputOff();
    ControlState.OpCode = opIdle;
    ThrowIfAbandoned();
}

void SendPendingSetpointsWithOutputOff()
{
    // A change made while the output was going off waited for the poll; with the output off it
    // goes out at once, as any other change then does.
    if (!ControlState.PendingSetpoint.Any())
        return;
    ControlState.OpCode = opOutputOff;
    SendPendingSetpoints();
}

void DropToUnlinked()
{
    ControlState.PollEnabled = false;
    ControlState.ReplyMode = rmNone;
    ControlState.OutputOn = false;
    ControlState.OpCode = opIdle;
    RestartReplyCount(255);
    DiscardPartialReply();
    ControlState.PendingSetpoint.ClearAll(ChangeFate::Unlinked);
    ClearReadouts();
    // Until the next link the panel knows nothing of the supply behind the port.
    ControlState.Linked = false;
    ForgetSupplyReplies();
    Panel().SetPanel1Enabled(false);
}

void StopPolling()
{
    ControlState.PollEnabled = false;
    if (PollWorkerAlive())
        WaitPollWorkerIdle(kPollStepDeadlineMs);
    DropToUnlinked();
}

void SetModeControls(int mode)
{
    // Per mode: channel 1 voltage, channel 1 current, channel 2 voltage, channel 2 current.
    bool enabled[4] = {true, true, true, true};
    if (mode == opTrackParallel) {
        enabled[2] = enabled[3] = false;
    } else if (mode == opTrackSeries) {
        enabled[2] = false;
    }
    const Field fields[4] = {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8};
    for (int k = 0; k < 4; ++k)
        Panel().SetSetpointEnabled(fields[k], enabled[k]);
}

namespace {

std::optional<Radio> CheckedRadio()
{
    for (Radio radio : {Radio::RadioButton1, Radio::RadioButton2, Radio::RadioButton3}) {
        if (Panel().IsRadioChecked(radio))
            return radio;
    }
    return std::nullopt;
}

} // namespace

ActionResult ApplyCheckedMode(int mode)
{
    const std::optional<Radio> checkedAtEntry = CheckedRadio();
    ActionResult result = Refused(kModeSupersededText);
    if (!ControlState.OutputOn) {
        SetModeControls(mode);
        result = RunModeOperation(mode);
    }
    // A status reply decoded while the command went out may have checked another mode; its own
    // mode logic has run and is the newer one, so this one must not apply its controls again.
    if (CheckedRadio() != checkedAtEntry)
        return result.outcome == Outcome::Done ? Refused(kModeSupersededText) : result;
    if (ControlState.OutputOn) {
        SetModeControls(mode);
        result = RunModeOperation(mode);
        if (CheckedRadio() != checkedAtEntry)
            return result.outcome == Outcome::Done ? Refused(kModeSupersededText) : result;
        // The output may have gone off inside the mode command's wait (the user, or the supply).
        if (ControlState.OutputOn)
            SwitchOutputOff();
    }
    ThrowIfAbandoned();
    return result;
}

namespace {

ActionResult ChooseMode(OutputMode mode)
{
    if (!ControlState.Linked)
        return NotLinked();
    return ApplyCheckedMode(ModeCode(mode));
}

} // namespace

ActionResult ModeChosen(OutputMode mode, Actor by)
{
    NoteAction(ActionKind::Mode, by);
    if (ControlState.Linked && SilencedFor(by))
        return NoAnswer();
    return ChooseMode(mode);
}

ActionResult SelectMode(OutputMode mode, Actor by)
{
    NoteAction(ActionKind::Mode, by);
    if (!ControlState.Linked)
        return NotLinked();
    if (SilencedFor(by))
        return NoAnswer();
    const Radio radio = RadioForMode(ModeCode(mode));
    if (Panel().IsRadioChecked(radio))
        return Done();
    Panel().CheckRadio(radio);
    return ChooseMode(mode);
}

const char *TrackCommandFor(int mode)
{
    switch (mode) {
    case opTrackIndep: return "TRACK0";
    case opTrackParallel: return "TRACK2";
    case opTrackSeries: return "TRACK1";
    default: return nullptr;
    }
}

int ModeForTrackCommand(const std::string &command)
{
    for (int mode : {opTrackParallel, opTrackSeries}) {
        if (command == TrackCommandFor(mode))
            return mode;
    }
    return opTrackIndep;
}

Radio RadioForMode(int mode)
{
    switch (mode) {
    case opTrackParallel: return Radio::RadioButton2;
    case opTrackSeries: return Radio::RadioButton3;
    default: return Radio::RadioButton1;
    }
}

void ShowHeldMode(const std::string &held)
{
    const int mode = ModeForTrackCommand(held);
    const Radio radio = RadioForMode(mode);
    // Checked without its mode logic: nothing goes out for a mode the supply already holds.
    if (!Panel().IsRadioChecked(radio))
        Panel().CheckRadio(radio);
    SetModeControls(mode);
}

ActionResult SwitchOutput(bool on, Actor by, bool *lineWritten)
{
    bool written = false;
    if (!lineWritten)
        lineWritten = &written;
    *lineWritten = false;
    NoteAction(ActionKind::Output, by);
    if (!ControlState.Linked)
        return NotLinked();
    if (SilencedFor(by))
        return NoAnswer();
    if (on == ControlState.OutputOn)
        return Done();
    // A line the port refused is reported as not sent; the panel goes on as after the click
    // (its box has said so, and the poll's status shows what the supply holds).
    if (!on) {
        SwitchOutputOff(lineWritten);
        return *lineWritten ? Done() : Refused(kLineNotSentText);
    }
    if (!SwitchOutputOn(lineWritten))
        return Refused(kOutputKeptOffText);
    RunOperation(opStartPoll);
    return *lineWritten ? Done() : Refused(kLineNotSentText);
}

ActionResult ToggleOutput()
{
    return SwitchOutput(!ControlState.OutputOn);
}
