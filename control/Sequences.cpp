// SPDX-License-Identifier: GPL-3.0-or-later
// The link and recall sequences: read the supply's whole state into the front panel.

#include "control/Actions.h"
#include "control/Init.h"
#include "control/QuerySequences.h"
#include "control/SupplyReplies.h"

ActionResult LinkSupply(bool resetConfirmed)
{
    FrontPanel &panel = Panel();
    if (!resetConfirmed)
        return Refused("Link not confirmed");
    // A program's step must not come between the link's queries and their replies.
    NoteAction(ActionKind::Link, Actor::User);
    // The device may have gone while the question was open.
    if (ControlState.DeviceLost)
        return NotLinked();
    // A poll chain still running would feed its replies into the link's count: silence it and
    // let the worker finish its step first.
    if (PollWorkerAlive()) {
        ControlState.PollEnabled = false;
        WaitPollWorkerIdle(kPollStepDeadlineMs);
    }
    panel.SetStatusText(StatusPanel::Panel2, "");
    panel.SetLinkImage(LinkIcon::Linked);
    ControlState.Linked = true;
    ControlState.TimedOut = false;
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
    return Done();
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
    // The identity read now is the one of the supply behind the port from now on.
    NoteIdentityReply(std::string());
    Panel().SetLinkImage(LinkIcon::Linked);
}

ActionResult RecallSlot(const std::string &slot, const std::function<void()> &pollStopped, Actor by,
                        bool *lineWritten)
{
    bool written = false;
    if (!lineWritten)
        lineWritten = &written;
    *lineWritten = false;
    NoteAction(ActionKind::Recall, by);
    if (!ControlState.Linked) {
        if (pollStopped)
            pollStopped();
        return NotLinked();
    }
    if (SilencedFor(by)) {
        if (pollStopped)
            pollStopped();
        return NoAnswer();
    }
    ControlState.PollEnabled = false;
    WaitTicks(500);
    if (pollStopped)
        pollStopped();
    ShowProgress();
    ControlState.OpCode = opRecall;
    ControlState.ReplyMode = rmRecall;
    ControlState.ProgressMode = pmStep;
    RestartReplyCount(0);
    DiscardPartialReply();
    WaitRepeated(100, 3);
    SendCommand("OUT0");
    const bool recalled = SendCommand("RCL" + slot);
    *lineWritten = recalled;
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
    return recalled ? Done() : Refused(kLineNotSentText);
}
