// SPDX-License-Identifier: GPL-3.0-or-later
// A supply that stops answering while the output is on: every poll query arms the reply guard,
// so the poll worker runs into the countdown wherever the silence starts, the last query of a
// cycle and a cycle after a setpoint change included.

#include "tests/faults/FaultFixture.h"
#include "tests/support/QuickCountdown.h"
#include "tests/support/WindowHandlers.h"

#include <ostream>

namespace {

// Each case needs only to see the countdown run to its end, not its pace.
class PollSilence : public FaultFixture
{
    QuickCountdown quickCountdown;

protected:
    void SetUp() override
    {
        StartRig();
        SupplyForPolling();
    }
};

TEST_F(PollSilence, GuardArmedUnansweredQueryRunsTheWorkerIntoTheCountdown)
{
    rig->sim.EditFaults([](psusim::Faults &f) { f.silentAfter = 3; });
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
    // Nor does the watch over the poll start it again once the countdown has run, though the
    // output is still taken to be on.
    SupplyRig::Serve(kCycleOverdueMs + 1500);
    EXPECT_EQ(Lines().size(), sent);
    EXPECT_TRUE(panel.errorBoxes.empty());
}

TEST_F(PollSilence, UnansweredStatusRunsTheWorkerIntoTheCountdown)
{
    rig->sim.EditFaults([](psusim::Faults &f) { f.silentAfter = 8; });
    SwitchOnAndPoll();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.messagesVisible; }, 25000));

    // No query follows the status in its cycle; the worker still notices the silence.
    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 1);
    EXPECT_EQ(PollLines(), kPollQueries);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));
    SupplyRig::Serve(1000);
    EXPECT_EQ(PollLines(), kPollQueries);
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

class PollSilenceAfterChange : public PollSilence, public ::testing::WithParamInterface<DisarmCase>
{
};

// Each change lands on the supply's own value, so the supply's answers stay the same.
TEST_P(PollSilenceAfterChange, SilenceStillEndsInTheCountdownAndMessages)
{
    const DisarmCase &row = GetParam();
    // The first two queries are answered; the change is made while the first one is pending.
    rig->sim.EditFaults([](psusim::Faults &f) { f.silentAfter = 2; });
    SwitchOnAndPoll();
    ASSERT_TRUE(rig->WaitForLine("VOUT1?"));
    SetField(row.field, row.before);
    if (row.spinner != 0)
        SupplyRig::Handle([&] { StepSetpoint(SpinnerField(row.spinner), true); });
    else
        SupplyRig::Handle([&] { PressEnter(row.field); });
    EXPECT_EQ(ControlState.OpCode, row.opCode);
    ASSERT_TRUE(rig->WaitForLine(row.flushed));

    // The third query goes unanswered; the fourth meets the guard and the countdown runs.
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.messagesVisible; }, 25000));
    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 1);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));
    EXPECT_EQ(PollLines(), (std::vector<std::string>{"VOUT1?", row.flushed, "IOUT1?", "VOUT2?"}));
    EXPECT_EQ(rig->sim.SentReplies().size(), 2u);
    EXPECT_TRUE(panel.errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    SetpointChanges, PollSilenceAfterChange,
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
