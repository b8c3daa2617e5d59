// SPDX-License-Identifier: GPL-3.0-or-later
// The operation dispatcher: operation codes become command lines.

#include "control/Init.h"
#include "control/QuerySequences.h"
#include "control/SetpointTable.h"

#include <charconv>

namespace {

const char *TrackCommandFor(uint8_t op)
{
    switch (op) {
    case opTrackIndep: return "TRACK0";
    case opTrackParallel: return "TRACK2";
    case opTrackSeries: return "TRACK1";
    default: return nullptr;
    }
}

int RadioFor(uint8_t op)
{
    return op - opTrackIndep + 1;
}

void RunTrackOperation(uint8_t op, const char *command)
{
    // A mode decoded from a status reply, or clicked, during the wait below is newer than this
    // one and has sent its own command; this one must not follow it onto the wire.
    const int radio = RadioFor(op);
    const bool checkedAtEntry = Panel().IsRadioChecked(radio);
    const auto superseded = [&] { return checkedAtEntry && !Panel().IsRadioChecked(radio); };
    if (ControlState.OutputOn) {
        ControlState.PollEnabled = false;
        WaitTicks(500);
        if (superseded())
            return;
        SendCommand(command);
        ControlState.TrackCommand = command;
    }
    if (!ControlState.OutputOn) {
        if (superseded())
            return;
        SendCommand(command);
        ControlState.TrackCommand = command;
    }
}

void RunSetpointOperation(uint8_t op, const SetpointRow &row, const std::string &text)
{
    const bool typed = op == row.typedOp;
    if (typed && HoldsSetpoint(row, text)) {
        // The supply holds this very value: nothing waits to go out for this field.
        ControlState.PendingSetpoint.Clear(row.field);
        return;
    }
    if (ControlState.OutputOn) {
        ControlState.PendingSetpoint.Set(row.field, op);
        return;
    }
    SendSetpoint(row, text);
    if (!typed)
        ControlState.OpCode = opIdle;
}

void RunSave()
{
    FrontPanel &panel = Panel();
    panel.CloseSaveDialog();
    const std::string slot = panel.SaveSlotText();
    if (ControlState.OutputOn) {
        ControlState.PollEnabled = false;
        WaitTicks(200);
        SendCommand("SAV" + slot);
        SendCommand(ControlState.TrackCommand);
        SendCommand("OUT0");
        ControlState.OpCode = opIdle;
        ControlState.OutputOn = false;
        panel.SetOutputCaption("OFF");
        ClearReadouts();
    } else {
        SendCommand("SAV" + slot);
        ControlState.OpCode = opIdle;
    }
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

void RunSetpointOperation(uint8_t op, const std::string &text)
{
    ControlState.OpCode = op;
    if (const SetpointRow *row = SetpointRowForOp(op))
        RunSetpointOperation(op, *row, text);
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
        case opSave: RunSave(); break;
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
