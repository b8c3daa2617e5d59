// SPDX-License-Identifier: GPL-3.0-or-later
// The status reply of each poll cycle: what the supply did at its own panel, or by its own
// protection, is shown as it is, and nothing is sent for it.

#include "control/Init.h"
#include "control/PanelTexts.h"

#include <optional>

namespace {

struct PolledStatus
{
    int mode;
    bool outputOn;
};

// The status's shape: printable, long enough for offsets 4, 6 and 12, a known mode code there and
// an output byte of 0 or 1. Anything else is noise or a shifted reply.
std::optional<PolledStatus> ParseStatus(const std::string &text)
{
    if (text.size() < 13)
        return std::nullopt;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F)
            return std::nullopt;
    }
    const char output = text[12];
    if (output != '0' && output != '1')
        return std::nullopt;
    const std::string code{text[4], text[6]};
    PolledStatus status{0, output == '1'};
    if (code == "01")
        status.mode = opTrackIndep;
    else if (code == "10")
        status.mode = opTrackParallel;
    else if (code == "11")
        status.mode = opTrackSeries;
    else
        return std::nullopt;
    return status;
}

void AdoptMode(const PolledStatus &status)
{
    FrontPanel &panel = Panel();
    if (panel.IsRadioChecked(RadioForMode(status.mode)))
        return;
    // Checked without its click handler: the mode logic would send the mode command and switch
    // the output off, and the supply is in this mode already.
    panel.CheckRadio(RadioForMode(status.mode));
    SetModeControls(status.mode);
    ControlState.TrackCommand = TrackCommandFor(status.mode);
}

// The state after switching off, reached without "OUT0".
void AdoptOutputOff()
{
    ControlState.PollEnabled = false;
    ControlState.ReplyMode = rmNone;
    Panel().SetOutputCaption(QT_TRANSLATE_NOOP("PanelText", "OFF"));
    ControlState.OutputOn = false;
    RestartReplyCount(255);
    ClearReadouts();
    // A setpoint change still waiting for the poll goes out now, as any change made with the
    // output off does: the user asked for it, and no poll is left to send it. The reply being
    // routed is the status query's answer, so no line waits for it.
    ControlState.AwaitingReply = false;
    SendPendingSetpointsWithOutputOff();
    ControlState.OpCode = opIdle;
    Panel().SetStatusText(StatusPanel::Panel3, kOutputOffAtSupplyText);
}

} // namespace

bool AdoptPolledStatus(const std::string &text)
{
    // Only while the poll runs alone: switching, a mode change or a save silence it first, and
    // what they send is newer than what this status says.
    if (!ControlState.PollEnabled || !ControlState.OutputOn)
        return false;
    const std::optional<PolledStatus> status = ParseStatus(text);
    if (!status)
        return false;
    AdoptMode(*status);
    if (status->outputOn)
        return false;
    AdoptOutputOff();
    return true;
}
