// SPDX-License-Identifier: GPL-3.0-or-later
// The link and recall sequences: read the supply's whole state into the front panel.

#include "control/Init.h"
#include "control/QuerySequences.h"

void LinkSupply()
{
    FrontPanel &panel = Panel();
    // The device may have gone while the question was open.
    if (!Windows().ConfirmReset() || ControlState.DeviceLost)
        return;
    // A poll chain still running would feed its replies into the link's count: silence it and
    // let the worker finish its step first.
    if (PollWorkerAlive()) {
        ControlState.PollEnabled = false;
        WaitPollWorkerIdle(kPollStepDeadlineMs);
    }
    panel.SetStatusText(StatusPanel::Panel2, "");
    panel.SetLinkImage(LinkIcon::Linked);
    panel.SetPanel1Enabled(true);
    ShowProgress();
    ControlState.ProgressMode = pmStep;
    ResetLinkState();
    RunOperation(opLinkQuery);
    // A loss during the link stays on show.
    if (!ControlState.DeviceLost)
        panel.SetStatusText(StatusPanel::Panel1, "");
    // The model stays the one the user chose; the fields keep the setpoints just read.
    if (!CurrentModel())
        ControlState.ModelIndex = 1;
    MarkSelectedModel();
}

void ResetLinkState()
{
    RestartReplyCount(0);
    // The start of a reply still waiting for its CR came before the link's first query: it
    // answers none of them.
    DiscardPartialReply();
    ControlState.OpCode = opLinkQuery;
    ControlState.ReplyMode = rmLink;
    ControlState.OutputOn = false;
    ControlState.TrackCommand = "TRACK0";
    // A link reads every setpoint afresh; a change left waiting from before must not follow it,
    // and what the supply held before is known again only when its reading arrives.
    ControlState.PendingSetpoint.ClearAll();
    ControlState.ForgetHeldSetpoints();
    Panel().SetLinkImage(LinkIcon::Linked);
}

void RecallMemory()
{
    SecondaryWindows &windows = Windows();
    // The slot shown at OK: the dialog takes no input while the poll is given time to stop.
    const std::string slot = windows.RecallSlotText();
    ControlState.PollEnabled = false;
    WaitTicks(500);
    windows.CloseRecallDialog();
    ShowProgress();
    ControlState.OpCode = opRecall;
    ControlState.ReplyMode = rmRecall;
    ControlState.ProgressMode = pmStep;
    RestartReplyCount(0);
    DiscardPartialReply();
    WaitRepeated(100, 3);
    SendCommand("OUT0");
    SendCommand("RCL" + slot);
    WaitRepeated(100, 3);
    for (const QueryStep &step : kRecallSequence) {
        SendCommand(step.query);
        WaitRepeated(100, 3);
        // A reply is taken to answer the latest query out when it arrived: a slow one is given
        // the time the reply guard gives a reply before the next query can go out.
        for (int waited = 300; waited < kReplyGuardMs && !LatestQueryAnswered(); waited += 20)
            WaitTicks(20);
    }
    StepProgress();
    // A status reporting the output on has switched it on and started the poll, whose code
    // closing the progress window must not replace with idle: monitoring goes on.
    const uint8_t op = ControlState.OpCode;
    CloseProgress();
    if (ControlState.OutputOn && op == opStartPoll)
        ControlState.OpCode = op;
    ClearReadouts();
}
