// SPDX-License-Identifier: GPL-3.0-or-later
// A device that goes away under the panel, and comes back.

#include "control/Init.h"

void LoseDevice(const std::string &device)
{
    ControlState.DeviceLost = true;
    // Nothing more goes out and nothing unanswered is waited for: the poll stops at its next
    // query, a sequence in progress runs out its waits without a line, and no countdown starts.
    ControlState.AwaitingReply = false;
    DropToUnlinked();
    FrontPanel &panel = Panel();
    if (Windows().QueryingVisible() && ControlState.ProgressMode != pmCountdown)
        CloseProgress();
    panel.SetStatusText(StatusPanel::Panel1, "Device lost: " + device);
}

void NoteDeviceReturned(const std::string &device)
{
    if (ControlState.DeviceLost)
        Panel().SetStatusText(StatusPanel::Panel1, "Device back: " + device);
}
