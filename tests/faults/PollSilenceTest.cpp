// A supply that stops answering while the output is on: with the reply guard armed the poll
// worker runs into the countdown; once a setpoint change has disarmed it the chain just stops;
// an unanswered status query leaves the guard armed for the next line from the UI thread.

#include "tests/faults/FaultFixture.h"

#include <ostream>

namespace {

class PollSilence : public FaultFixture
{
protected:
    void SetUp() override
    {
        StartRig();
        SupplyForPolling();
    }
};

TEST_F(PollSilence, GuardArmedUnansweredQueryRunsTheWorkerIntoTheCountdown)
{
    rig->sim.SilentAfter(3);
    SwitchOnAndPoll();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.messagesVisible; }, 25000));

    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 1);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    // Three answered, the fourth unanswered, the fifth ran into the countdown unsent.
    EXPECT_EQ(PollLines(), Head(kPollQueries, 4));
    EXPECT_TRUE(FieldGot(Field::Edit3, {"3.000"}));
    EXPECT_TRUE(FieldNeverGot(Field::Edit4, "0.300"));
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));
    const size_t sent = Lines().size();
    SupplyRig::Serve(1500);
    EXPECT_EQ(Lines().size(), sent);
    EXPECT_TRUE(panel.errorBoxes.empty());
}

TEST_F(PollSilence, UnansweredStatusStopsTheChainAndTheNextUiLineRunsIntoTheCountdown)
{
    rig->sim.SilentAfter(8);
    SwitchOnAndPoll();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= kPollQueries.size(); }));
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));

    // The chain stopped by itself, guard still armed, without a countdown.
    EXPECT_EQ(PollLines(), kPollQueries);
    EXPECT_TRUE(ControlState.AwaitingReply);
    EXPECT_EQ(ControlState.ReplyCount, 8);
    EXPECT_EQ(panel.messagesShown, 0);
    SupplyRig::Serve(1000);
    EXPECT_EQ(PollLines(), kPollQueries);

    // The user switches the output off: its line waits 500 ms, then the countdown runs.
    SupplyRig::Handle([] { BitBtn4Click(); });
    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 1);
    EXPECT_EQ(PollLines(), kPollQueries) << "OUT0 ran into the countdown unsent";
    EXPECT_TRUE(rig->sim.State().outputOn);
    EXPECT_EQ(panel.outputCaption, "OFF");
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_TRUE(panel.errorBoxes.empty());
}

// A setpoint change during polling and the line the worker flushes for it.
struct DisarmCase
{
    const char *name;
    uint8_t opCode;
    Field field;
    const char *before; // the field's text before the change
    int spinner;        // 1..4: a spinner step up; 0: Enter in the field
    const char *flushed;
};

void PrintTo(const DisarmCase &row, std::ostream *os)
{
    *os << row.name;
}

class PollSilenceDisarmed : public PollSilence, public ::testing::WithParamInterface<DisarmCase>
{
};

// Each change lands on the supply's own value, so the supply's answers stay the same.
TEST_P(PollSilenceDisarmed, ChainStopsShortOfNineWithoutCountdownAndNoWorkerStays)
{
    const DisarmCase &row = GetParam();
    // The first two queries are answered; the change is made while the first one is pending.
    rig->sim.SilentAfter(2);
    SwitchOnAndPoll();
    ASSERT_TRUE(rig->WaitForLine("VOUT1?"));
    SetField(row.field, row.before);
    if (row.spinner != 0)
        SupplyRig::Handle([&] { UpDownClick(row.spinner, true); });
    else
        SupplyRig::Handle([&] { EditKeyPress(row.field, 13); });
    EXPECT_EQ(ControlState.OpCode, row.opCode);
    ASSERT_TRUE(rig->WaitForLine(row.flushed));

    // Without the guard the worker sends the rest of its cycle unanswered, then ends.
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));
    auto expected = kPollQueries;
    expected.insert(expected.begin() + 1, row.flushed);
    EXPECT_EQ(PollLines(), expected);
    EXPECT_EQ(panel.messagesShown, 0);
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_FALSE(ControlState.AwaitingReply);
    EXPECT_EQ(ControlState.OpCode, row.opCode);
    EXPECT_EQ(ControlState.ReplyCount, 2);
    EXPECT_EQ(rig->sim.SentReplies().size(), 2u);
    EXPECT_TRUE(FieldGot(Field::Edit2, {"0.700"}));

    std::vector<std::string> readouts;
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        readouts.push_back(panel.FieldText(f));
    SupplyRig::Serve(1000);
    EXPECT_EQ(PollLines(), expected) << "no new cycle";
    EXPECT_FALSE(PollWorkerAlive());
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        EXPECT_EQ(panel.FieldText(f), readouts[static_cast<size_t>(f) - 1]);
    EXPECT_EQ(panel.outputCaption, "ON");
    EXPECT_TRUE(panel.errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    SetpointChanges, PollSilenceDisarmed,
    ::testing::Values(DisarmCase{"SpinVSet1", opSpinVSet1, Field::Edit5, "6.999", 1, "VSET1:7."},
                      DisarmCase{"SpinVSet2", opSpinVSet2, Field::Edit7, "8.999", 3, "VSET2:9."},
                      DisarmCase{"SpinISet1", opSpinISet1, Field::Edit6, "1.999", 2, "ISET1:2."},
                      DisarmCase{"SpinISet2", opSpinISet2, Field::Edit8, "0.299", 4, "ISET2:0.3"},
                      DisarmCase{"TypedVSet1", opTypedVSet1, Field::Edit5, "7", 0, "VSET1:7."},
                      DisarmCase{"TypedVSet2", opTypedVSet2, Field::Edit7, "9", 0, "VSET2:9."},
                      DisarmCase{"TypedISet1", opTypedISet1, Field::Edit6, "2", 0, "ISET1:2."},
                      DisarmCase{"TypedISet2", opTypedISet2, Field::Edit8, ".3", 0, "ISET2:0.3"}),
    [](const ::testing::TestParamInfo<DisarmCase> &info) { return info.param.name; });

} // namespace
