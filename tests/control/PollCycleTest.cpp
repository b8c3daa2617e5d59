// The poll cycle on its worker: the nine queries and the chain, PollEnabled and restart requests,
// deferred setpoints flushed from the worker, and a silent supply during polling.

#include "tests/control/ControlFixture.h"
#include "tests/support/LineLists.h"


namespace {

const std::vector<std::string> kPollQueries = {"VOUT1?", "IOUT1?", "VOUT2?", "IOUT2?", "VSET1?",
                                               "VSET2?", "ISET1?", "ISET2?", "STATUS?"};


void Deliver(const std::string &chunk)
{
    RunHandler([&] {
        comm1ReceiveData(reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size());
    });
}

class PollCycle : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        ControlState.ModelIndex = 1;
    }

    // The output button with the output off: OUT1, then the first cycle on a worker.
    void SwitchOnAndPoll()
    {
        supply.Start();
        RunHandler(BitBtn4Click);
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
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OUT1", "VOUT1?", "IOUT1?"}));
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
    EXPECT_EQ(Head(Lines(), 6), (std::vector<std::string>{"OUT1", "VOUT1?", "IOUT1?", "VOUT2?",
                                                            "VOUT1?", "IOUT1?"}));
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
            RunHandler([] { UpDownClick(2, true); });
            EXPECT_TRUE(ControlState.PendingSetpoint);
        }
        // From here on the supply is silent: the queries no longer arm the guard.
        if (line.rfind("ISET1:", 0) == 0) {
            for (const std::string &query : kPollQueries)
                supply.SetReplies(query, {});
        }
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 11 && !PollWorkerAlive(); }));
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"OUT1", "VOUT1?", "IOUT1?", "VOUT2?", "ISET1:1.001",
                                        "IOUT2?", "VSET1?", "VSET2?", "ISET1?", "ISET2?",
                                        "STATUS?"}));
    const auto stamps = Stamps();
    ASSERT_EQ(stamps.size(), 11u);
    EXPECT_EQ(stamps[4].thread, stamps[3].thread);
    EXPECT_NE(stamps[4].thread, uiThread);
    EXPECT_GE(GapMs(3, 4), 300);
    EXPECT_FALSE(ControlState.PendingSetpoint);
    EXPECT_EQ(ControlState.OpCode, opSpinISet1);
    EXPECT_EQ(panel.FieldText(Field::Edit6), "1.001");
    EXPECT_FALSE(panel.messagesVisible);
    EXPECT_FALSE(panel.queryingVisible);
}

TEST_F(PollCycle, TypedSetpointEqualToLastSentIsNeverFlushed)
{
    // Sent once with the output off, so the last-sent text is 5.000.
    Type(Field::Edit5, "5");
    RunHandler([] { EditKeyPress(Field::Edit5, 13); });
    ASSERT_EQ(Lines(), std::vector<std::string>{"VSET1:5."});
    supply.SetReplies("VSET1?", {"5.000"});
    bool typed = false;
    supply.OnLine([&](const std::string &line) {
        if (line != "VOUT1?" || typed)
            return;
        typed = true;
        // With the output on: 6 and Enter defers; back to 5 and Enter leaves it deferred.
        Type(Field::Edit5, "6");
        RunHandler([] { EditKeyPress(Field::Edit5, 13); });
        Type(Field::Edit5, "5");
        RunHandler([] { EditKeyPress(Field::Edit5, 13); });
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 12; }));
    EXPECT_EQ(Head(Lines(), 12),
              Joined(Joined({"VSET1:5.", "OUT1"}, kPollQueries), {"VOUT1?"}));
    EXPECT_TRUE(ControlState.PendingSetpoint);
    EXPECT_EQ(ControlState.OpCode, opTypedVSet1);
    EXPECT_EQ(ControlState.LastSent(opTypedVSet1), "5.000");
}

TEST_F(PollCycle, FieldHoldingNoNumberStaysPendingUntilItHoldsOne)
{
    Type(Field::Edit5, "5.000");
    supply.OnLine([](const std::string &line) {
        if (line == "VOUT1?") {
            RunHandler([] { UpDownClick(1, true); });
            Type(Field::Edit5, "");   // typed over without Enter
        } else if (line == "VOUT2?") {
            Type(Field::Edit5, "7.5");
        }
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 6; }));
    EXPECT_EQ(Head(Lines(), 6), (std::vector<std::string>{"OUT1", "VOUT1?", "IOUT1?", "VOUT2?",
                                                            "VSET1:7.5", "IOUT2?"}));
    EXPECT_FALSE(ControlState.PendingSetpoint);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_TRUE(panel.errorBoxes.empty());
}

TEST_F(PollCycle, UnansweredStatusEndsTheChainWithTheGuardArmedAndNoCountdown)
{
    supply.SetReplies("STATUS?", {});
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 10 && !PollWorkerAlive(); }));
    EXPECT_EQ(Lines(), Joined({"OUT1"}, kPollQueries));
    // Nothing follows the last query on the worker: the next line from the UI meets the guard.
    EXPECT_TRUE(ControlState.AwaitingReply);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_FALSE(panel.messagesVisible);
    EXPECT_EQ(ControlState.OpCode, opStartPoll);
}

struct FlushRow
{
    const char *name;
    bool pending;
    uint8_t op;
    Field field;
    const char *mirrorText;
    const char *widgetText;
    const char *lastSent;
    std::vector<std::string> lines;
    bool pendingAfter;
    const char *lastSentAfter;
};

const FlushRow kFlushRows[] = {
    {"nothingPendingSendsNothing", false, opSpinISet1, Field::Edit6, "1.500", "1.500", "", {},
     false, ""},
    {"spinnerISet1SendsAndClears", true, opSpinISet1, Field::Edit6, "1.500", "1.500", "",
     {"ISET1:1.5"}, false, ""},
    {"spinnerVSet2SendsAndClears", true, opSpinVSet2, Field::Edit7, "30.00", "30.00", "",
     {"VSET2:30."}, false, ""},
    {"spinnerISet2SendsAndClears", true, opSpinISet2, Field::Edit8, "0.001", "0.001", "",
     {"ISET2:0.001"}, false, ""},
    {"spinnerVSet1SendsAndClears", true, opSpinVSet1, Field::Edit5, "0.000", "0.000", "",
     {"VSET1:0."}, false, ""},
    {"typedDifferentSendsAndRemembers", true, opTypedVSet1, Field::Edit5, "12.000", "12.000",
     "", {"VSET1:12."}, false, "12.000"},
    {"typedISet2SendsAndRemembers", true, opTypedISet2, Field::Edit8, "4.50", "4.50", "1.00",
     {"ISET2:4.5"}, false, "4.50"},
    {"typedEqualStaysPending", true, opTypedVSet2, Field::Edit7, "5.000", "5.000", "5.000", {},
     true, "5.000"},
    {"nonNumberStaysPending", true, opTypedISet2, Field::Edit8, "abc", "abc", "", {}, true, ""},
    {"emptyFieldStaysPending", true, opSpinVSet1, Field::Edit5, "", "", "", {}, true, ""},
    {"readsTheMirrorNotTheWidget", true, opSpinISet1, Field::Edit6, "2.000", "9.000", "",
     {"ISET1:2."}, false, ""},
    {"otherCodeSendsNothing", true, opStartPoll, Field::Edit5, "1.000", "1.000", "", {}, true,
     ""},
    {"modeCodeSendsNothing", true, opTrackSeries, Field::Edit5, "1.000", "1.000", "", {}, true,
     ""},
};

class Flush : public ControlFixture, public ::testing::WithParamInterface<FlushRow>
{
};

TEST_P(Flush, SendsOnlyTheSetpointNamedByTheCode)
{
    const FlushRow &row = GetParam();
    ControlState.OpCode = row.op;
    ControlState.PendingSetpoint = row.pending;
    panel.fields[static_cast<size_t>(row.field)] = row.widgetText;
    NoteFieldText(row.field, row.mirrorText);
    ControlState.SetLastSent(row.op, row.lastSent);
    FlushPendingSetpoint();
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(ControlState.PendingSetpoint, row.pendingAfter);
    EXPECT_EQ(ControlState.LastSent(row.op), row.lastSentAfter);
    EXPECT_EQ(ControlState.OpCode, row.op);
}

INSTANTIATE_TEST_SUITE_P(Rows, Flush, ::testing::ValuesIn(kFlushRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PollCycle, ChangeMadeWhileTheFlushWaitsOnTheGuardIsNotLost)
{
    ControlState.OutputOn = true;
    ControlState.ReplyMode = rmNone;
    Type(Field::Edit6, "1.001");
    ControlState.OpCode = opSpinISet1;
    ControlState.PendingSetpoint = true;
    // The last poll query's reply is late, so the flushed line waits on the guard; meanwhile
    // the user steps the same setpoint once more. (Run here on the UI thread: the waits serve
    // the click and the reply the same way while a worker would wait.)
    After(100, [] { RunHandler([] { UpDownClick(2, true); }); });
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
    StopPollWorker();   // as every earlier test's tear-down did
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
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OUT1", "VOUT1?", "IOUT1?"}));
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
