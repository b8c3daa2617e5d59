// SPDX-License-Identifier: GPL-3.0-or-later
// The operation dispatcher: operation codes become command lines.

#include "control/Actions.h"
#include "control/Init.h"
#include "control/PanelTexts.h"
#include "control/QuerySequences.h"
#include "control/SetpointTable.h"
#include "control/WaitsInternal.h"

#include <charconv>

namespace {

ActionResult RunTrackOperation(uint8_t op, const char *command)
{
    // A mode decoded from a status reply, or clicked, during the wait below is newer than this
    // one and has sent its own command; this one must not follow it onto the wire.
    const Radio radio = RadioForMode(op);
    const bool checkedAtEntry = Panel().IsRadioChecked(radio);
    const auto superseded = [&] { return checkedAtEntry && !Panel().IsRadioChecked(radio); };
    const bool onAtEntry = ControlState.OutputOn;
    bool sent = false;
    if (onAtEntry) {
        ControlState.PollEnabled = false;
        // The poll is silenced: the change completes whatever fails in a handler run meanwhile.
        WaitTicksThroughAbandon(500);
        if (superseded())
            return Refused(kModeSupersededText);
        sent = SendCommand(command);
    }
    if (!ControlState.OutputOn) {
        if (superseded())
            return Refused(kModeSupersededText);
        // Output switched off inside the wait: that switch-off left the panel idle, yet this
        // mode change is still asked for and goes out as it does with the output off.
        if (onAtEntry && ControlState.OpCode == opIdle)
            ControlState.OpCode = op;
        sent = SendCommand(command) || sent;
    }
    if (sent) {
        ControlState.TrackCommand = command;
        // Tracking makes channel 2 follow channel 1: what the panel knew of channel 2's
        // setpoints is no longer what the supply holds, until they are read again. Their
        // fields say so (empty until read), so that one a later mode enables again shows no
        // old value as the supply's, nor steps from one; a text the user is typing stays.
        if (op != opTrackIndep) {
            for (Field field : {Field::Edit7, Field::Edit8}) {
                ControlState.ForgetHeldSetpoint(field);
                if (!Panel().FieldEdited(field))
                    ShowHeldSetpoint(*SetpointRowFor(field));
            }
        }
        return Done();
    }
    // Not sent: the panel goes back to the mode the supply holds, and to polling if the output
    // is still on (the mode logic then does not switch it off).
    ShowHeldMode(ControlState.TrackCommand);
    Panel().SetStatusText(StatusPanel::Panel3, kModeNotChangedText);
    if (onAtEntry && ControlState.OutputOn) {
        RestartReplyCount(0);
        ControlState.PollEnabled = true;
        StartPollCycle();
    }
    return Refused(kModeNotChangedText);
}

ActionResult RunSetpointOperation(uint8_t op, const SetpointRow &row, const std::string &text)
{
    const bool typed = op == row.typedOp;
    if (typed && HoldsSetpoint(row, text)) {
        // The supply holds this very value: nothing waits to go out for this field.
        ControlState.PendingSetpoint.Held(row.field);
        return Done();
    }
    if (ControlState.OutputOn) {
        ControlState.PendingSetpoint.Set(row.field, op);
        return Deferred();
    }
    // A line that did not go out (its box says so) leaves the field showing what the supply
    // holds, not the value it was not sent.
    const bool sent = SendSetpoint(row, text);
    if (!sent)
        ShowHeldSetpoint(row);
    if (!typed)
        ControlState.OpCode = opIdle;
    return sent ? Done() : Refused(kLineNotSentText);
}

std::string NotSavedText(const std::string &slot)
{
    return "Not saved to slot " + slot;
}

// True when the save line was written whole; saved tells so too when the save is abandoned
// afterwards.
bool RunSave(const std::string &slot, bool &saved)
{
    FrontPanel &panel = Panel();
    const bool onAtEntry = ControlState.OutputOn;
    if (onAtEntry) {
        ControlState.PollEnabled = false;
        // The poll is silenced: the save completes whatever fails in a handler run meanwhile.
        WaitTicksThroughAbandon(200);
    }
    saved = false;
    if (ControlState.OutputOn) {
        saved = SendCommand("SAV" + slot);
        SendCommand(ControlState.TrackCommand);
        SendCommand("OUT0");
        ControlState.OutputOn = false;
        panel.SetOutputCaption(QT_TRANSLATE_NOOP("PanelText", "OFF"));
        ClearReadouts();
        SendPendingSetpointsWithOutputOff();
    } else {
        // Switched off inside the wait: that left the panel idle, yet the save is still asked
        // for and goes out as it does with the output off.
        if (onAtEntry)
            ControlState.OpCode = opSave;
        saved = SendCommand("SAV" + slot);
    }
    ControlState.OpCode = opIdle;
    if (!saved)
        panel.SetStatusText(StatusPanel::Panel3, NotSavedText(slot));
    ThrowIfAbandoned();
    return saved;
}

} // namespace

std::string SetpointCommand(const SetpointRow &row, const std::string &text)
{
    if (!WithinSetpointLimit(row, StrToFloat(text)))
        return std::string();
    return row.prefix + FormatSetpoint(text);
}

bool SendSetpoint(const SetpointRow &row, const std::string &text)
{
    const std::string line = SetpointCommand(row, text);
    if (line.empty() || !SendCommand(line))
        return false;
    ControlState.SetHeldSetpoint(row.field, StrToFloat(text));
    return true;
}

ActionResult RunModeOperation(int mode)
{
    const char *track = TrackCommandFor(mode);
    if (!track)
        return Refused("No mode");
    ControlState.OpCode = static_cast<uint8_t>(mode);
    return RunTrackOperation(static_cast<uint8_t>(mode), track);
}

ActionResult RunSetpointOperation(uint8_t op, const std::string &text)
{
    ControlState.OpCode = op;
    const SetpointRow *row = SetpointRowForOp(op);
    return row ? RunSetpointOperation(op, *row, text) : Refused("No setpoint operation");
}

ActionResult SaveToSlot(const std::string &slot, Actor by, bool *lineWritten)
{
    bool written = false;
    if (!lineWritten)
        lineWritten = &written;
    *lineWritten = false;
    // With the output on the save switches it off: a running program must not switch it back.
    NoteAction(ActionKind::Save, by);
    if (!ControlState.Linked) {
        // As a save line that cannot go out: the user is told it did not happen.
        Panel().SetStatusText(StatusPanel::Panel3, NotSavedText(slot));
        return NotLinked();
    }
    ControlState.OpCode = opSave;
    return RunSave(slot, *lineWritten) ? Done() : Refused(NotSavedText(slot));
}

void RunOperation(uint8_t op)
{
    ControlState.OpCode = op;
    if (const char *track = TrackCommandFor(op)) {
        RunTrackOperation(op, track);
    } else if (const SetpointRow *setpoint = SetpointRowForOp(op)) {
        RunSetpointOperation(op, *setpoint, Panel().FieldText(setpoint->field));
    } else {
        switch (op) {
        case opLinkQuery: LinkQuerySequence(); break;
        case opStartPoll: StartPollCycle(); break;
        case opOutputOn: SendCommand("OUT1"); break;
        case opOutputOff: SendCommand("OUT0"); break;
        default: break;
        }
    }
}

std::string FormatSetpoint(const std::string &text)
{
    const double v = StrToFloat(text);
    char buffer[64];
    // General format, 15 significant digits, "." whatever the locale.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
    std::string s(buffer, result.ptr);
    if (s == "-0")
        s = "0";
    if (s.find_first_of(".eE") == std::string::npos &&
        s.find_first_not_of("-0123456789") == std::string::npos)
        s += '.';
    return s;
}

void LinkQuerySequence()
{
    for (const QueryStep &step : kLinkSequence) {
        SendCommand(step.query);
        WaitRepeated(300, 1);
    }
}

void ClearReadouts()
{
    for (Field field : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        SetField(field, "");
}
