// SPDX-License-Identifier: GPL-3.0-or-later
// The driver routines of the Querying progress window and the Messages timeout window.

#include "control/CountdownTick.h"
#include "control/Init.h"
#include "control/WaitsInternal.h"

namespace {

// Length of each wait in RunCountdown, in milliseconds; SetCountdownTick replaces it.
int gCountdownTickMs = kCountdownTickMs;

// Labels exist only for exact multiples of ten from 10 to 100, the positions StepProgress reaches
// in steps of 10 from 0. Any other position gives nullptr.
const char *StepLabel(int position)
{
    switch (position) {
    case 10: return "Remaining 54 seconds!";
    case 20: return "Remaining 48 seconds!";
    case 30: return "Remaining 42 seconds!";
    case 40: return "Remaining 30 seconds!";
    case 50: return "Remaining 18 seconds!";
    case 60: return "Remaining 8 seconds!";
    case 70: return "Remaining 4 seconds!";
    case 80: return "Remaining 3 seconds!";
    case 90: return "Remaining 2 seconds!";
    case 100: return "Remaining 1 seconds!";
    default: return nullptr;
    }
}

void RunCountdown()
{
    SecondaryWindows &windows = Windows();
    // Both ends are included, so the loop makes 61 passes and the whole countdown lasts 61 ticks.
    for (int n = 0; n <= 60; ++n) {
        windows.SetProgressLabel("Remaining " + std::to_string(n) + " seconds!");
        windows.SetProgressPosition(windows.ProgressPosition() + 1);
        // A failing nested handler must not cut the countdown short: it always ends in the
        // Messages window. The sequences around it are abandoned afterwards.
        WaitTicksThroughAbandon(gCountdownTickMs);
    }
    // The order matters: CloseProgress enables the main window and ShowTimeoutMessage disables it
    // again. Swapped, the main window would accept input behind the Messages window.
    CloseProgress();
    ShowTimeoutMessage();
    // Comes last so that the Messages window is already up when an abandoned sequence unwinds from
    // here.
    ThrowIfAbandoned();
}

} // namespace

void SetCountdownTick(int ms)
{
    gCountdownTickMs = ms;
}

void ShowProgress()
{
    // Stays disabled until CloseProgress or QueryingFormClose enables it again.
    Panel().SetMainEnabled(false);
    SecondaryWindows &windows = Windows();
    windows.ShowQuerying();
    windows.SetProgressLabel("Remaining 60 seconds!");
}

void StepProgress()
{
    switch (ControlState.ProgressMode) {
    case pmStep: {
        SecondaryWindows &windows = Windows();
        windows.SetProgressPosition(windows.ProgressPosition() + 10);
        // Without a label for this position the previous text stays.
        if (const char *label = StepLabel(windows.ProgressPosition()))
            windows.SetProgressLabel(label);
        break;
    }
    case pmCountdown: RunCountdown(); break;
    default: break;
    }
}

// Also ends the running operation, since QueryingFormClose sets OpCode to idle. With ProgressMode
// at pmNone, a later StepProgress does nothing, and the bar is back at 0 for the next use.
void CloseProgress()
{
    SecondaryWindows &windows = Windows();
    windows.HideQuerying();
    QueryingFormClose();
    ControlState.ProgressMode = pmNone;
    windows.SetProgressPosition(0);
    Panel().SetMainEnabled(true);
}

void ShowTimeoutMessage()
{
    Windows().ShowMessages();
    Panel().SetMainEnabled(false);
}

void QueryingCancelClick()
{
    ControlState.OpCode = opIdle;
    Windows().HideQuerying();
    QueryingFormClose();
}

void QueryingFormClose()
{
    ControlState.OpCode = opIdle;
    Panel().SetMainEnabled(true);
}

// Confirming the timeout closes the main window, by the same path as closing the Messages window
// itself.
void MessagesOkClick()
{
    MessagesFormClose();
}

void MessagesFormClose()
{
    Panel().CloseMainWindow();
}
