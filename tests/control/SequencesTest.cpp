// SPDX-License-Identifier: GPL-3.0-or-later
// The link and recall sequences end to end, with a scripted supply answering their queries.

#include "tests/control/ControlFixture.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/LineLists.h"
#include "tests/support/WindowHandlers.h"

#include <algorithm>

namespace {

// Runs the link and recall click handlers and checks the lines sent, the pauses between them, and
// what is left in panel and ControlState. A handler returns when its sequence has run, so its
// lines can be compared at once, while the lines of a poll worker come later and have to be waited
// for. The STATUS? reply decides how a sequence ends: with the output off, with the output on and
// polling, or, for a link that gets no such reply, with the progress still open. Setpoint replies
// must reach both the fields and the held setpoints.
class Sequences : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        ControlState.ModelIndex = 2; // chosen by the user; a link keeps it
        // Both texts are there to be cleared: a link that completes empties them, one refused at
        // the confirmation leaves them as they are.
        panel.status[1] = "Please Link...";
        panel.status[2] = "TRACK 出错重发!";
    }

    // The link kept model 2, marked it, and left the setpoints it read (as many as it read,
    // in the order it reads them) in their fields.
    void ExpectModelKeptAndSetpointsRead(size_t read = 4)
    {
        EXPECT_EQ(ControlState.ModelIndex, 2);
        EXPECT_EQ(panel.windowCaption, "100mV,10mA,0~30Vx2,0~3Ax2");
        EXPECT_EQ(panel.modelCaptions[2], "->100mV,10mA,0~30Vx2,0~3Ax2");
        // The order is that of the queries, both voltages and then both currents, and not that of
        // the field numbers. With read at 1, only the VSET1? reading in Edit5 is checked.
        const Field fields[] = {Field::Edit5, Field::Edit7, Field::Edit6, Field::Edit8};
        const char *readings[] = {"12.000", "5.000", "1.000", "0.500"};
        for (size_t i = 0; i < read; ++i) {
            EXPECT_EQ(panel.FieldText(fields[i]), readings[i]) << i;
            // The field alone is not enough: the spinners and the Enter key work from the held
            // value, so the reading has to be stored there too.
            EXPECT_EQ(ControlState.HeldSetpoint(fields[i]), StrToFloat(readings[i])) << i;
        }
    }
};

TEST_F(Sequences, LinkRefusedAtTheConfirmationChangesNothing)
{
    panel.confirmAnswer = false;
    // These values differ from what a completed link leaves (rmNone, output off, TRACK0), so a
    // reset made before the confirmation would show up below.
    ControlState.OpCode = opIdle;
    ControlState.ReplyMode = rmMonitor;
    ControlState.ReplyCount = 5;
    ControlState.OutputOn = true;
    ControlState.TrackCommand = "TRACK2";
    RunHandler([] { ClickLink(); });
    EXPECT_EQ(panel.confirmations, 1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(ControlState.ReplyMode, rmMonitor);
    EXPECT_EQ(ControlState.ReplyCount, 5);
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_EQ(ControlState.TrackCommand, "TRACK2");
    EXPECT_EQ(ControlState.ModelIndex, 2);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_FALSE(panel.panel1Enabled);
    EXPECT_EQ(panel.linkImage, LinkIcon::NotLinked);
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel1), "Please Link...");
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel2), "TRACK 出错重发!");
}

TEST_F(Sequences, LinkWithTheOutputOffEndsOffOnTheChosenModel)
{
    supply.Start();
    RunHandler([] { ClickLink(); });
    // The line after the queries follows the output state in the status reply: OUT0 here, OUT1
    // when the reply reports the output on.
    EXPECT_EQ(Lines(), Joined(kLinkQueries, {"OUT0"}));
    // The loop stops one short of the end because each pass measures the gap to the next query;
    // the gap before OUT0 is not checked.
    for (size_t i = 0; i + 1 < kLinkQueries.size(); ++i)
        EXPECT_GE(GapMs(i, i + 1), 300) << kLinkQueries[i];
    // Setpoint replies fill fields and do not step; the five others step to 50, then close.
    EXPECT_EQ(panel.positions, (std::vector<int>{10, 20, 30, 40, 50, 0}));
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_TRUE(panel.panel1Enabled);
    EXPECT_EQ(panel.linkImage, LinkIcon::Linked);
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel1), "");
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel2), "");
    ExpectModelKeptAndSetpointsRead();
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(ControlState.ReplyMode, rmNone);
    EXPECT_EQ(ControlState.ProgressMode, pmNone);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_FALSE(ControlState.AwaitingReply);
    EXPECT_EQ(panel.outputCaption, "OFF");
    EXPECT_EQ(ControlState.TrackCommand, "TRACK0");
    EXPECT_TRUE(panel.errorBoxes.empty());
    EXPECT_TRUE(panel.exceptionBoxes.empty());
}

// Both rows get the same status reply and must end on radio 2 with TRACK2 remembered. They differ
// in the radio checked before the link, which decides whether TRACK2 is also sent.
struct AdoptRow
{
    const char *name;
    int radioBefore;
    std::vector<std::string> afterStatus;
    const char *trackCommand;
};

// clang-format off
const AdoptRow kAdoptRows[] = {
    {"parallelWhileIndependentCheckedIsSentAndRemembered", 1, {"TRACK2", "OUT1"}, "TRACK2"},
    // Nothing to send, yet the supply's mode is the one remembered from now on.
    {"parallelAlreadyCheckedSendsNoModeCommandAndIsRemembered", 2, {"OUT1"}, "TRACK2"},
};
// clang-format on

class LinkAdopts : public Sequences, public ::testing::WithParamInterface<AdoptRow>
{
};

TEST_P(LinkAdopts, ModeAndOutputOnThenPolls)
{
    const AdoptRow &row = GetParam();
    panel.checkedRadio = row.radioBefore;
    // The "10" is what selects radio 2 and TRACK2, and the '1' reports the output on, which brings
    // OUT1 and the poll.
    supply.SetReplies("STATUS?", {ScriptedSupply::Status("10", '1')});
    supply.Start();
    RunHandler([] { ClickLink(); });
    EXPECT_EQ(panel.checkedRadio, 2);
    EXPECT_EQ(ControlState.TrackCommand, row.trackCommand);
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_EQ(panel.outputCaption, "ON");
    EXPECT_EQ(ControlState.ReplyMode, rmMonitor);
    EXPECT_TRUE(PollWorkerAlive());
    ExpectModelKeptAndSetpointsRead();
    const auto expected = Joined(Joined(kLinkQueries, row.afterStatus), {"VOUT1?"});
    // VOUT1? is the poll's first query and may go out after the click handler has returned. The
    // poll then keeps sending, so only the head of the list can be compared.
    ASSERT_TRUE(WaitFor([&] { return Lines().size() >= expected.size(); }));
    EXPECT_EQ(Head(Lines(), expected.size()), expected);
    if (row.radioBefore == 1) {
        EXPECT_TRUE(WaitFor([this] { return panel.FieldText(Field::Edit5) == "12.000"; }));
        EXPECT_EQ(ControlState.ModelIndex, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkAdopts, ::testing::ValuesIn(kAdoptRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Sequences, CancelDuringLinkLeavesTheRemainingQueriesUnsent)
{
    // The cancel comes while the link is between queries, triggered by the arrival of VSET2?, so
    // that line is the last one sent.
    supply.OnLine([](const std::string &line) {
        if (line == "VSET2?")
            RunHandler(QueryingCancelClick);
    });
    supply.Start();
    const auto start = Clock::now();
    RunHandler([] { ClickLink(); });
    EXPECT_EQ(Lines(), (std::vector<std::string>{"*IDN?", "VSET1?", "VSET2?"}));
    // The sequence still ran its waits to the end.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(10 * 300));
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(panel.messagesVisible);
    // VSET1? is the one setpoint query answered before the cancel, so only Edit5 is certain to
    // hold its reading.
    ExpectModelKeptAndSetpointsRead(1);
}

TEST_F(Sequences, LinkSilencesARunningPollBeforeItResets)
{
    supply.Start();
    RunHandler([] { ToggleOutput(); });
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 4; })); // OUT1 and three queries
    // Starts as true so that the test fails if the callback never sees *IDN?.
    bool workerAliveAtFirstQuery = true;
    supply.OnLine([&](const std::string &line) {
        if (line == "*IDN?")
            workerAliveAtFirstQuery = PollWorkerAlive();
    });
    RunHandler([] { ClickLink(); });
    const auto lines = Lines();
    // How many poll queries went out before the click depends on timing, so the comparison starts
    // at *IDN?. From there the list must match exactly, and a single late poll query among the
    // link's own would break it.
    const auto first = std::find(lines.begin(), lines.end(), "*IDN?");
    ASSERT_NE(first, lines.end());
    EXPECT_FALSE(workerAliveAtFirstQuery);
    EXPECT_EQ(std::vector<std::string>(first, lines.end()), Joined(kLinkQueries, {"OUT0"}));
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(ControlState.ReplyMode, rmNone);
    EXPECT_FALSE(panel.messagesVisible);
    ExpectModelKeptAndSetpointsRead();
}

TEST_F(Sequences, LinkWithoutAStatusReplyLeavesTheProgressOpenAndTheGuardArmed)
{
    // The closing OUT0 is sent in answer to the status reply. Without that reply the queries are
    // the last lines, and the main window stays disabled behind the progress.
    supply.SetReplies("STATUS?", {});
    supply.Start();
    RunHandler([] { ClickLink(); });
    EXPECT_EQ(Lines(), kLinkQueries);
    EXPECT_TRUE(panel.queryingVisible);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_TRUE(ControlState.AwaitingReply);
    EXPECT_EQ(ControlState.OpCode, opLinkQuery);
    EXPECT_EQ(ControlState.ReplyMode, rmLink);
    EXPECT_FALSE(panel.messagesVisible);
    ExpectModelKeptAndSetpointsRead();
}

TEST_F(Sequences, RecallOfSlot2SendsOut0RclThenTheNineQueries)
{
    panel.recallSlot = "2";
    // The readouts get a text first, or finding them empty at the end would prove nothing.
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        Type(f, "old");
    supply.Start();
    const auto start = Clock::now();
    RunHandler([] { ClickRecallOk(); });
    EXPECT_TRUE(panel.recallClosed);
    EXPECT_EQ(Lines(), Joined({"OUT0", "RCL2"}, kRecallQueries));
    ASSERT_EQ(Stamps().size(), 11u);
    EXPECT_GE(Stamps()[0].time - start, std::chrono::milliseconds(500 + 300));
    for (size_t i = 1; i < 10; ++i)
        EXPECT_GE(GapMs(i, i + 1), 300) << Lines()[i];
    EXPECT_EQ(panel.FieldText(Field::Edit5), "12.000");
    EXPECT_EQ(panel.FieldText(Field::Edit7), "5.000");
    EXPECT_EQ(panel.FieldText(Field::Edit6), "1.000");
    EXPECT_EQ(panel.FieldText(Field::Edit8), "0.500");
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        EXPECT_EQ(panel.FieldText(f), "") << "readouts are emptied at the end";
    // Nine replies and the final step bring the bar to 100 before it closes.
    EXPECT_EQ(panel.positions, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0}));
    // Closing sets the bar back to 0 but leaves the label with the text of its last step.
    EXPECT_EQ(panel.ProgressLabel(), "Remaining 1 seconds!");
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(ControlState.PollEnabled);
    EXPECT_EQ(ControlState.ReplyMode, rmRecall);
    EXPECT_EQ(ControlState.ReplyCount, 9);
    EXPECT_FALSE(ControlState.OutputOn);
}

TEST_F(Sequences, RecallFromASlowSupplyReadsEachReplyIntoItsOwnRow)
{
    // Each reply comes after the recall's pause and before the reply guard would give up: the
    // next query waits for it, or the reply would be taken for the next query's.
    supply.SetLatency(420);
    panel.recallSlot = "2";
    supply.Start();
    RunHandler([] { ClickRecallOk(); });
    EXPECT_EQ(Lines(), Joined({"OUT0", "RCL2"}, kRecallQueries));
    // Only the nine queries are answered; OUT0 and RCL2 get no reply, so nothing may be waited for
    // after them.
    EXPECT_EQ(supply.RepliesSent(), kRecallQueries.size());
    EXPECT_EQ(panel.FieldText(Field::Edit5), "12.000");
    EXPECT_EQ(panel.FieldText(Field::Edit7), "5.000");
    EXPECT_EQ(panel.FieldText(Field::Edit6), "1.000");
    EXPECT_EQ(panel.FieldText(Field::Edit8), "0.500");
    EXPECT_EQ(ControlState.ReplyCount, 9);
    EXPECT_EQ(panel.status[2], "") << "the status was decoded from its own reply";
}

TEST_F(Sequences, AStrayByteBeforeARecallDoesNotSpoilItsFirstReply)
{
    // A byte with no CR after it, received before the recall: the first reply would join it and
    // count as begun before its query.
    const uint8_t stray = 0xFF;
    RunHandler([&] { comm1ReceiveData(&stray, 1, Clock::now()); });
    panel.recallSlot = "2";
    supply.Start();
    RunHandler([] { ClickRecallOk(); });
    EXPECT_EQ(panel.FieldText(Field::Edit5), "12.000");
    // The held value is checked besides the field, since a reading that is only displayed would
    // leave the panel without the supply's value.
    EXPECT_EQ(ControlState.HeldSetpoint(Field::Edit5), 12.0);
    EXPECT_EQ(ControlState.ReplyCount, 9);
}

TEST_F(Sequences, RecallReportingTheOutputOnStartsAPollThatKeepsMonitoring)
{
    // A reply takes as long as the serial line's burst timeout and more.
    supply.SetLatency(200);
    supply.SetReplies("STATUS?", {ScriptedSupply::Status("01", '1')});
    supply.Start();
    RunHandler([] { ClickRecallOk(); });
    // No slot is chosen in this test, so RCL1 comes from the panel's starting choice. OUT1 at the
    // end undoes the OUT0 that opened the recall.
    const auto recall = Joined(Joined({"OUT0", "RCL1"}, kRecallQueries), {"OUT1"});
    const auto sent = Lines();
    // The poll may already have added lines, so more than the recall's own are allowed. Fewer must
    // stop the test here, because the next check takes an iterator recall.size() lines into the
    // list.
    ASSERT_GE(sent.size(), recall.size());
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + recall.size()), recall);
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_EQ(panel.outputCaption, "ON");
    EXPECT_EQ(ControlState.OpCode, opStartPoll);
    EXPECT_FALSE(panel.queryingVisible);
    // The poll's queries go out after the recall, cycle after cycle.
    ASSERT_TRUE(
        WaitFor([&] { return Lines().size() >= recall.size() + 2 * kPollQueries.size(); }, 20000));
    const auto lines = Lines();
    // Two full cycles are compared, the index wrapping at the end of the query list, so a poll
    // that stops after its first cycle fails.
    for (size_t i = 0; i < 2 * kPollQueries.size(); ++i)
        EXPECT_EQ(lines[recall.size() + i], kPollQueries[i % kPollQueries.size()]) << i;
}

TEST_F(Sequences, RecallWithTheClosedPortBoxesEveryLineWithoutTimingOut)
{
    wire.refuse = true;
    RunHandler([] { ClickRecallOk(); });
    // One box for each refused line: OUT0, the RCL line and nine queries make 11. A refusal does
    // not end the sequence early.
    EXPECT_EQ(panel.errorBoxes, std::vector<std::string>(11, "发送失败 !"));
    EXPECT_FALSE(panel.messagesVisible);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

} // namespace
