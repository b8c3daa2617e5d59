// SPDX-License-Identifier: GPL-3.0-or-later
// Switching the output on and off, and the output-mode logic behind the three mode radios.

#include "control/Init.h"

void SwitchOutputOn()
{
    RunOperation(opOutputOn);
    ControlState.ReplyMode = rmMonitor;
    Panel().SetOutputCaption("ON");
    ControlState.OutputOn = true;
    ControlState.PollEnabled = true;
    ControlState.ReplyCount = 0;
}

void SwitchOutputOff()
{
    ControlState.PollEnabled = false;
    WaitTicks(500);
    RunOperation(opOutputOff);
    ControlState.ReplyMode = rmNone;
    Panel().SetOutputCaption("OFF");
    ControlState.OutputOn = false;
    ControlState.OpCode = opIdle;
    ControlState.ReplyCount = 255;
    ClearReadouts();
}

void DropToUnlinked()
{
    ControlState.PollEnabled = false;
    ControlState.ReplyMode = rmNone;
    ControlState.OutputOn = false;
    ControlState.OpCode = opIdle;
    ControlState.ReplyCount = 255;
    ControlState.PendingSetpoint.ClearAll();
    ClearReadouts();
    // Until the next link the panel knows nothing of the supply behind the port.
    Panel().SetPanel1Enabled(false);
}

void StopPolling()
{
    if (!ControlState.OutputOn && !PollWorkerAlive())
        return;
    ControlState.PollEnabled = false;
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
    for (int pair = 1; pair <= 4; ++pair)
        Panel().SetSetpointEnabled(pair, enabled[pair - 1]);
}

namespace {

int CheckedRadio()
{
    for (int radio = 1; radio <= 3; ++radio) {
        if (Panel().IsRadioChecked(radio))
            return radio;
    }
    return 0;
}

} // namespace

void SelectOutputMode(int mode)
{
    const int checkedAtEntry = CheckedRadio();
    if (!ControlState.OutputOn) {
        SetModeControls(mode);
        RunOperation(static_cast<uint8_t>(mode));
    }
    // A status reply decoded while the command went out may have checked another mode; its own
    // mode logic has run and is the newer one, so this one must not apply its controls again.
    if (CheckedRadio() != checkedAtEntry)
        return;
    if (ControlState.OutputOn) {
        SetModeControls(mode);
        RunOperation(static_cast<uint8_t>(mode));
        if (CheckedRadio() != checkedAtEntry)
            return;
        SwitchOutputOff();
    }
}

void BitBtn4Click()
{
    if (ControlState.OutputOn) {
        SwitchOutputOff();
    } else {
        SwitchOutputOn();
        RunOperation(opStartPoll);
    }
}
