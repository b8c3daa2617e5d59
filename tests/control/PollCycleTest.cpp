// SPDX-License-Identifier: GPL-3.0-or-later
// The poll cycle on its worker: the nine queries and the chain, PollEnabled and restart requests,
// deferred setpoints flushed from the worker, and a silent supply during polling.

#include "tests/control/ControlFixture.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/LineLists.h"
#include "tests/support/QuickCountdown.h"
#include "tests/support/WindowHandlers.h"

#include "control/SetpointTable.h"

namespace {

void Deliver(const std::string &chunk)
{
    RunHandler(
        [&] { comm1ReceiveData(reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size()); });
}

class PollCycle : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        ControlState.ModelIndex = 1;
        // The supply polled has its output on, and says so.
        supply.SetReplies("STATUS?", {ScriptedSupply::Status("01", '1')});
    }

    // The output button with the output off: OUT1, then the first cycle on a worker.
    void SwitchOnAndPoll()
    {
        supply.Start();
        RunHandler([] { ToggleOutput(); });
    }
};

TEST_F(PollCycle, NineQueriesInOrderFromTheWorkerThenTheNextCycle)
{
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 11; }));
    EXPECT_EQ(Head(Lines(), 11), Joined(Joined({"OUT1"}, kPollQueries), {"VOUT1?"}));
    const auto stamps = Stamps();
    EXPECT_EQ(stamps[0].thread, uiThread);
    for (size_t i = 1; i <= 10; ++i)
        EXPECT_NE(stamps[i].thread, uiThread) << Lines()[i];
    EXPECT_EQ(panel.FieldText(Field::Edit1), "11.998");
    EXPECT_EQ(panel.FieldText(Field::Edit2), "0.102");
    EXPECT_EQ(panel.FieldText(Field::Edit3), "4.999");
    EXPECT_EQ(panel.FieldText(Field::Edit4), "0.051");
    EXPECT_EQ(panel.FieldText(Field::Edit5), "12.000");
    EXPECT_EQ(panel.FieldText(Field::Edit7), "5.000");
    EXPECT_EQ(panel.FieldText(Field::Edit6), "1.000");
    EXPECT_EQ(panel.FieldText(Field::Edit8), "0.500");
    EXPECT_TRUE(PollWorkerAlive());
    EXPECT_FALSE(panel.messagesVisible);
    EXPECT_TRUE(panel.errorBoxes.empty());
}

TEST_F(PollCycle, PollEnabledClearedBeforeTheThirdQuerySendsTwo)
{
    supply.OnLine([](const std::string &line) {
        if (line == "IOUT1?")
            ControlState.PollEnabled = false;
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([] { return !PollWorkerAlive(); }));
    EXPECT_EQ(Lines(), Joined({"OUT1"}, Head(kPollQueries, 2)));
}

TEST_F(PollCycle, NewRequestEndsTheRunningCycleAtItsNextQueryTest)
{
    bool requested = false;
    size_t requestLine = 0;
    supply.OnLine([&](const std::string &line) {
        if (line == "VOUT2?" && !requested) {
            requested = true;
            requestLine = Lines().size() - 1;
            StartPollCycle();
            EXPECT_TRUE(PollWorkerAlive());
        }
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 6; }));
    EXPECT_EQ(Head(Lines(), 6),
              Joined(Joined({"OUT1"}, Head(kPollQueries, 3)), Head(kPollQueries, 2)));
    // The new cycle keeps its pause before its first query, and one worker serves both.
    EXPECT_GE(GapMs(requestLine, requestLine + 1), 200);
    EXPECT_EQ(Stamps()[requestLine].thread, Stamps()[requestLine + 1].thread);
}

TEST_F(PollCycle, SpinnerChangeGoesOutFromTheWorkerRightAfterTheCurrentQuery)
{
    Type(Field::Edit6, "1.000");
    bool clicked = false;
    supply.OnLine([&](const std::string &line) {
        if (line == "VOUT2?" && !clicked) {
            clicked = true;
            RunHandler([] { StepSetpoint(Field::Edit6, true); });
            EXPECT_EQ(ControlState.PendingSetpoint.Of(Field::Edit6), opSpinISet1);
        }
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 11; }));
    EXPECT_EQ(Head(Lines(), 11), Joined({"OUT1"}, Inserted(kPollQueries, 3, {"ISET1:1.001"})));
    const auto stamps = Stamps();
    EXPECT_EQ(stamps[4].thread, stamps[3].thread);
    EXPECT_NE(stamps[4].thread, uiThread);
    EXPECT_GE(GapMs(3, 4), 300);
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());
    EXPECT_EQ(ControlState.OpCode, opSpinISet1);
    EXPECT_FALSE(panel.messagesVisible);
    EXPECT_FALSE(panel.queryingVisible);
}

TEST_F(PollCycle, TwoSetpointsChangedWithinOneStepBothGoOutAndKeepTheirValues)
{
    Type(Field::Edit5, "5.000");
    Type(Field::Edit7, "6.000");
    // The supply takes what it is sent, so the readback must agree with the fields.
    supply.OnLine([&](const std::string &line) {
        if (line == "VOUT2?") {
            RunHandler([] { StepSetpoint(Field::Edit5, true); });
            RunHandler([] { StepSetpoint(Field::Edit7, false); });
        } else if (line == "VSET1:5.001") {
            supply.SetReplies("VSET1?", {"5.001"});
        } else if (line == "VSET2:5.999") {
            supply.SetReplies("VSET2?", {"5.999"});
        }
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 13; }));
    // Both lines follow the query during whose pause both changes were made, in the flush order.
    EXPECT_EQ(Head(Lines(), 6),
              Joined(Joined({"OUT1"}, Head(kPollQueries, 3)), {"VSET1:5.001", "VSET2:5.999"}));
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());
    EXPECT_EQ(panel.FieldText(Field::Edit5), "5.001");
    EXPECT_EQ(panel.FieldText(Field::Edit7), "5.999");
}

TEST_F(PollCycle, ReadbackLeavesAFieldWithAChangeStillPendingAlone)
{
    // The user steps channel 2 while the flush of channel 1 is under way; only the field whose
    // change went out takes the supply's reading.
    Type(Field::Edit5, "2.000");
    supply.SetReplies("VSET1?", {"1.000"});
    supply.SetReplies("VSET2?", {"9.000"});
    SwitchOnAndPoll();
    // Stepped right after switching on, before the first query.
    ControlState.PendingSetpoint.Set(Field::Edit7, opSpinVSet2);
    panel.edited[static_cast<size_t>(Field::Edit7)] = true; // and is still typing there
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 8; }));
    ASSERT_TRUE(WaitFor([this] { return panel.FieldText(Field::Edit5) == "1.000"; }));
    Serve(300);
    EXPECT_EQ(panel.FieldText(Field::Edit7), "0.000");
    EXPECT_EQ(ControlState.PendingSetpoint.Of(Field::Edit7), opSpinVSet2);
    for (const std::string &line : Lines())
        EXPECT_NE(line.rfind("VSET2:", 0), 0u) << line;
}

TEST_F(PollCycle, TypedSetpointBackToTheSupplysValueLeavesNothingPending)
{
    // Sent once with the output off, so the supply holds 5 V.
    Type(Field::Edit5, "5");
    RunHandler([] { PressEnter(Field::Edit5); });
    ASSERT_EQ(Lines(), std::vector<std::string>{"VSET1:5."});
    supply.SetReplies("VSET1?", {"5.000"});
    bool typed = false;
    supply.OnLine([&](const std::string &line) {
        if (line != "VOUT1?" || typed)
            return;
        typed = true;
        // With the output on: 6 and Enter defers; back to 5 and Enter: nothing left to send.
        Type(Field::Edit5, "6");
        RunHandler([] { PressEnter(Field::Edit5); });
        Type(Field::Edit5, "5");
        RunHandler([] { PressEnter(Field::Edit5); });
        supply.SetReplies("VSET1?", {"5.001"}); // the supply's own reading, shown again
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 12; }));
    EXPECT_EQ(Head(Lines(), 12), Joined(Joined({"VSET1:5.", "OUT1"}, kPollQueries), {"VOUT1?"}));
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());
    EXPECT_EQ(ControlState.OpCode, opTypedVSet1);
    // The readback is what the supply holds now.
    EXPECT_EQ(ControlState.HeldSetpoint(Field::Edit5), 5.001);
    EXPECT_EQ(panel.FieldText(Field::Edit5), "5.001");
}

TEST_F(PollCycle, FieldLeftHoldingNoNumberGoesBackToTheSupplysValueUnsent)
{
    Type(Field::Edit5, "5.000");
    ControlState.SetHeldSetpoint(Field::Edit5, 5.0);
    supply.SetReplies("VSET1?", {"5.000"});
    std::string shownAfterTheFlush;
    bool clicked = false;
    supply.OnLine([&](const std::string &line) {
        if (line == "VOUT1?" && !clicked) {
            clicked = true;
            RunHandler([] { StepSetpoint(Field::Edit5, true); });
            Type(Field::Edit5, ""); // typed over without Enter, and left
        } else if (line == "VOUT2?" && shownAfterTheFlush.empty()) {
            shownAfterTheFlush = panel.FieldText(Field::Edit5);
            Type(Field::Edit5, "7.5"); // no change of the user's is pending any more
        }
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 11; }));
    EXPECT_EQ(Head(Lines(), 11), Joined(Joined({"OUT1"}, kPollQueries), {"VOUT1?"}));
    EXPECT_EQ(shownAfterTheFlush, "5.000");
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), "No number entered");
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_TRUE(panel.errorBoxes.empty());
}

// The countdown runs from the worker; these need only to see it end in Messages.
TEST_F(PollCycle, UnansweredStatusRunsTheWorkerIntoTheCountdown)
{
    QuickCountdown quickCountdown;
    supply.SetReplies("STATUS?", {});
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return panel.messagesVisible; }, 20000));
    ASSERT_TRUE(WaitFor([] { return !PollWorkerAlive(); }, 10000));
    EXPECT_EQ(Lines(), Joined({"OUT1"}, kPollQueries));
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(panel.queryingVisible);
}

TEST_F(PollCycle, SilenceAfterASetpointChangeStillEndsInTheCountdown)
{
    QuickCountdown quickCountdown;
    Type(Field::Edit6, "1.000");
    supply.OnLine([&](const std::string &line) {
        if (line == "VOUT1?") {
            RunHandler([] { StepSetpoint(Field::Edit6, true); });
        } else if (line == "ISET1:1.001") {
            for (const std::string &query : kPollQueries)
                supply.SetReplies(query, {});
        }
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return panel.messagesVisible; }, 20000));
    ASSERT_TRUE(WaitFor([] { return !PollWorkerAlive(); }, 10000));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OUT1", "VOUT1?", "ISET1:1.001", "IOUT1?"}));
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

struct FlushRow
{
    const char *name;
    Field field;
    uint8_t pending; // opIdle: nothing pending
    const char *text;
    const char *held; // what the supply holds for the field; "" when not known
    bool edited;
    std::vector<std::string> lines;
    uint8_t pendingAfter;
    const char *heldAfter;
    const char *textAfter;
    const char *status;
};

// clang-format off
const FlushRow kFlushRows[] = {
    {"nothingPendingSendsNothing", Field::Edit6, opIdle, "1.500", "", false, {}, opIdle, "",
     "1.500", ""},
    {"spinnerISet1Sends", Field::Edit6, opSpinISet1, "1.500", "", false, {"ISET1:1.5"}, opIdle,
     "1.500", "1.500", ""},
    {"spinnerVSet2Sends", Field::Edit7, opSpinVSet2, "30.00", "", false, {"VSET2:30."}, opIdle,
     "30.00", "30.00", ""},
    {"spinnerISet2Sends", Field::Edit8, opSpinISet2, "0.001", "", false, {"ISET2:0.001"},
     opIdle, "0.001", "0.001", ""},
    {"spinnerLineSetsTheHeldValue", Field::Edit5, opSpinVSet1, "0.000", "1.000", false,
     {"VSET1:0."}, opIdle, "0.000", "0.000", ""},
    {"typedDifferentSendsAndRemembers", Field::Edit5, opTypedVSet1, "12.000", "", false,
     {"VSET1:12."}, opIdle, "12.000", "12.000", ""},
    {"typedISet2SendsAndRemembers", Field::Edit8, opTypedISet2, "2.50", "1.00", false,
     {"ISET2:2.5"}, opIdle, "2.50", "2.50", ""},
    {"typedValueTheSupplyHoldsHasNothingToSend", Field::Edit7, opTypedVSet2, "5.000", "5.00",
     false, {}, opIdle, "5.00", "5.000", ""},
    {"nonNumberIsRefusedForTheSupplysValue", Field::Edit8, opTypedISet2, "abc", "0.300", false,
     {}, opIdle, "0.300", "0.300", "abc is not a number"},
    {"emptyFieldIsRefusedForTheSupplysValue", Field::Edit5, opSpinVSet1, "", "4.000", false, {},
     opIdle, "4.000", "4.000", "No number entered"},
    {"refusedWithTheSupplysValueUnknownEmptiesTheField", Field::Edit5, opSpinVSet1, "1..2", "",
     false, {}, opIdle, "", "", "1..2 is not a number"},
    {"fieldBeingTypedIntoWaits", Field::Edit6, opSpinISet1, "2.5", "", true, {}, opSpinISet1,
     "", "2.5", ""},
    {"voltageBeyondTheLimitIsRefused", Field::Edit5, opSpinVSet1, "99", "7.000", false, {},
     opIdle, "7.000", "7.000", "99 V is beyond 32 V"},
    {"currentBeyondTheLimitIsRefused", Field::Edit6, opTypedISet1, "3.201", "2.000", false, {},
     opIdle, "2.000", "2.000", "3.201 A is beyond 3.2 A"},
};
// clang-format on

class Flush : public ControlFixture, public ::testing::WithParamInterface<FlushRow>
{
};

// A held-value text of a row as the record holds it: "" is not known.
std::optional<double> Held(const char *text)
{
    return *text ? std::optional<double>(StrToFloat(text)) : std::nullopt;
}

TEST_P(Flush, SendsThePendingChangeOfTheField)
{
    const FlushRow &row = GetParam();
    ControlState.ModelIndex = 1;
    ControlState.OpCode = opStartPoll;
    Type(row.field, row.text);
    panel.edited[static_cast<size_t>(row.field)] = row.edited;
    ControlState.PendingSetpoint.Set(row.field, row.pending);
    if (const auto held = Held(row.held))
        ControlState.SetHeldSetpoint(row.field, *held);
    FlushPendingSetpoint();
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(ControlState.PendingSetpoint.Of(row.field), row.pendingAfter);
    EXPECT_EQ(ControlState.HeldSetpoint(row.field), Held(row.heldAfter));
    EXPECT_EQ(panel.FieldText(row.field), row.textAfter);
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), row.status);
    EXPECT_EQ(ControlState.OpCode, opStartPoll);
}

TEST_F(PollCycle, FlushedLineThePortRefusedLeavesTheSupplysValueAsItWas)
{
    // A refused line, and one held back because the session ended (OpCode idle): neither is
    // what the supply holds now, so the same typed value must go out the next time.
    ControlState.ModelIndex = 1;
    for (const bool refused : {true, false}) {
        ControlState.SetHeldSetpoint(Field::Edit5, 24.0);
        ControlState.OpCode = refused ? opStartPoll : opIdle;
        byteBudget = refused ? 0 : -1;
        Type(Field::Edit5, "3.300");
        ControlState.PendingSetpoint.Set(Field::Edit5, opTypedVSet1);
        FlushPendingSetpoint();
        EXPECT_TRUE(Lines().empty()) << refused;
        EXPECT_EQ(ControlState.HeldSetpoint(Field::Edit5), 24.0) << refused;
    }
    byteBudget = -1;
    ControlState.OpCode = opStartPoll;
    ControlState.PendingSetpoint.Set(Field::Edit5, opTypedVSet1);
    FlushPendingSetpoint();
    EXPECT_EQ(Lines(), std::vector<std::string>{"VSET1:3.3"});
    EXPECT_EQ(ControlState.HeldSetpoint(Field::Edit5), 3.3);
}

INSTANTIATE_TEST_SUITE_P(Rows, Flush, ::testing::ValuesIn(kFlushRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PollCycle, FlushSendsEveryPendingSetpointInItsFixedOrder)
{
    Type(Field::Edit5, "1.000");
    Type(Field::Edit6, "2.000");
    Type(Field::Edit7, "3.000");
    Type(Field::Edit8, "0.400");
    ControlState.OpCode = opSpinISet2;
    ControlState.PendingSetpoint.Set(Field::Edit8, opSpinISet2);
    ControlState.PendingSetpoint.Set(Field::Edit6, opTypedISet1);
    ControlState.PendingSetpoint.Set(Field::Edit7, opSpinVSet2);
    ControlState.PendingSetpoint.Set(Field::Edit5, opSpinVSet1);
    FlushPendingSetpoint();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"VSET1:1.", "VSET2:3.", "ISET1:2.", "ISET2:0.4"}));
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());
}

TEST_F(PollCycle, ChangeMadeWhileTheFlushWaitsOnTheGuardIsNotLost)
{
    ControlState.OutputOn = true;
    ControlState.ReplyMode = rmNone;
    Type(Field::Edit6, "1.001");
    ControlState.OpCode = opSpinISet1;
    ControlState.PendingSetpoint.Set(Field::Edit6, opSpinISet1);
    // The last poll query's reply is late, so the flushed line waits on the guard; meanwhile
    // the user steps the same setpoint once more. (Run here on the UI thread: the waits serve
    // the click and the reply the same way while a worker would wait.)
    After(100, [] { RunHandler([] { StepSetpoint(Field::Edit6, true); }); });
    After(250, [] { Deliver(ScriptedSupply::Chunk("0.102")); });
    ControlState.AwaitingReply = true;
    RunHandler(FlushPendingSetpoint);
    ASSERT_EQ(panel.FieldText(Field::Edit6), "1.002");
    ASSERT_FALSE(panel.messagesVisible);
    // The next flush, after the next query, must bring the supply to the field's value.
    FlushPendingSetpoint();
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "ISET1:1.002");
}

TEST_F(PollCycle, InlineCycleAfterAStoppedWorkerSendsItsQueries)
{
    StopPollWorker(); // as every earlier test's tear-down did
    ControlState.OpCode = opStartPoll;
    ControlState.PollEnabled = true;
    ControlState.ReplyMode = rmMonitor;
    supply.Start();
    ::PollCycle();
    EXPECT_EQ(Head(Lines(), 9), kPollQueries);
}

// About twelve seconds: the countdown runs from the worker's missing reply.
TEST_F(PollCycle, SilentSupplyCountsDownFromTheWorkerAndEndsTheChain)
{
    supply.SetReplies("VOUT1?", {});
    // The late reply arrives during the countdown: the waiting line still goes out after it.
    When([this] { return panel.ProgressLabel() == "Remaining 5 seconds!"; },
         [] { Deliver(ScriptedSupply::Chunk("11.998")); });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return panel.messagesVisible; }, 20000));
    ASSERT_TRUE(WaitFor([] { return !PollWorkerAlive(); }, 10000));
    EXPECT_EQ(Lines(), Joined({"OUT1"}, Head(kPollQueries, 2)));
    EXPECT_GE(GapMs(1, 2), 9000);
    EXPECT_EQ(panel.labels.size(), 62u);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(ControlState.ProgressMode, pmNone);
    EXPECT_EQ(panel.FieldText(Field::Edit1), "11.998");
    EXPECT_TRUE(panel.errorBoxes.empty());
    Serve(300);
    EXPECT_EQ(Lines().size(), 3u);
}

} // namespace
