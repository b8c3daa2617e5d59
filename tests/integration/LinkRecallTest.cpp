// SPDX-License-Identifier: GPL-3.0-or-later
// The link and recall sequences against psusim over a pseudo-terminal.

#include "control/Init.h"
#include "tests/integration/WireChecks.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/QuickCountdown.h"
#include "tests/support/SupplyRig.h"
#include "tests/support/WindowHandlers.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Sequences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        ASSERT_TRUE(rig.Open(&reason)) << reason.toStdString();
        SupplyRig::ActAsLinked();
        ControlState.ModelIndex = 1;
    }

    std::vector<std::string> LinkLines() const
    {
        const auto lines = rig.Lines();
        return std::vector<std::string>(
            lines.begin(), lines.begin() + std::min(lines.size(), kLinkQueries.size()));
    }

    SupplyRig rig;
};

TEST_F(Sequences, LinkReadsSetpointsAdoptsModeAndOutputAndStartsPolling)
{
    rig.SetLinkState(true, psusim::OutputMode::Parallel);
    SupplyRig::Handle([] { SelectModel(3); });
    SupplyRig::Handle([] { ClickLink(); });

    EXPECT_EQ(LinkLines(), kLinkQueries);
    EXPECT_EQ(rig.panel.checkedRadio, 2);
    EXPECT_EQ(rig.CountLines("TRACK2"), 1u);
    EXPECT_EQ(ControlState.TrackCommand, "TRACK2");
    EXPECT_EQ(rig.CountLines("OUT1"), 1u);
    EXPECT_FALSE(rig.panel.setpointEnabled[3]);
    EXPECT_FALSE(rig.panel.queryingVisible);
    EXPECT_EQ(rig.panel.progress, 0);
    EXPECT_TRUE(rig.panel.panel1Enabled);
    EXPECT_EQ(rig.panel.linkImage, LinkIcon::Linked);
    // The link keeps the model the user chose, and the setpoints it read stay in their fields.
    EXPECT_EQ(ControlState.ModelIndex, 3);
    EXPECT_EQ(rig.panel.modelCaptions[3], "->100mV,10mA,0~30Vx2,0~5Ax2");
    EXPECT_EQ(rig.panel.windowCaption, "100mV,10mA,0~30Vx2,0~5Ax2");
    const auto setpoints = [&] {
        return std::vector<std::string>{
            rig.panel.FieldText(Field::Edit5), rig.panel.FieldText(Field::Edit6),
            rig.panel.FieldText(Field::Edit7), rig.panel.FieldText(Field::Edit8)};
    };
    const std::vector<std::string> asRead = {"12.345", "1.500", "6.000", "0.250"};
    EXPECT_EQ(setpoints(), asRead);
    EXPECT_TRUE(ControlState.OutputOn);
    // The poll reads the supply's values back (in parallel mode channel 2 follows channel 1);
    // nothing was set on the supply.
    const size_t linked = rig.Lines().size();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.Lines().size() >= linked + 9; }));
    EXPECT_EQ(setpoints(), (std::vector<std::string>{"12.345", "1.500", "12.345", "1.500"}));
    for (const std::string &line : rig.Lines())
        EXPECT_FALSE(line.find("SET") != std::string::npos && line.find(':') != std::string::npos)
            << line;
}

TEST_F(Sequences, LinkWithTheOutputOffSwitchesOffAndDoesNotPoll)
{
    rig.SetLinkState(false, psusim::OutputMode::Independent);
    SupplyRig::Handle([] { ClickLink(); });
    EXPECT_EQ(LinkLines(), kLinkQueries);
    EXPECT_EQ(rig.CountLines("TRACK0"), 0u) << "INDEP was already checked";
    EXPECT_EQ(ControlState.TrackCommand, "TRACK0");
    ASSERT_TRUE(rig.WaitForLine("OUT0"));
    EXPECT_FALSE(ControlState.OutputOn);
    SupplyRig::Serve(1500);
    EXPECT_EQ(rig.CountLines("VOUT1?"), 1u);
    EXPECT_FALSE(PollWorkerAlive());
}

TEST_F(Sequences, LinkRefusedAtTheConfirmationChangesNothing)
{
    rig.panel.confirmAnswer = false;
    ControlState.OpCode = opIdle;
    SupplyRig::Handle([] { ClickLink(); });
    EXPECT_EQ(rig.panel.confirmations, 1);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(rig.panel.panel1Enabled);
    EXPECT_FALSE(rig.panel.queryingVisible);
    SupplyRig::Serve(300);
    EXPECT_TRUE(rig.Lines().empty());
}

TEST_F(Sequences, CancelDuringALinkLeavesTheRemainingQueriesUnsent)
{
    rig.SetLinkState(false, psusim::OutputMode::Independent);
    QTimer::singleShot(1000, [] { QueryingCancelClick(); });
    SupplyRig::Handle([] { ClickLink(); });
    const auto lines = rig.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LT(lines.size(), kLinkQueries.size());
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_TRUE(rig.panel.mainEnabled);
    EXPECT_FALSE(rig.panel.queryingVisible);
}

TEST_F(Sequences, SupplySilentDuringALinkEndsInTheCountdownAndMessages)
{
    QuickCountdown quickCountdown;
    rig.sim.EditFaults([](psusim::Faults &f) { f.silentAfter = 3; });
    SupplyRig::Handle([] { ClickLink(); });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.panel.messagesVisible; }, 20000));
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(ControlState.ProgressMode, pmNone);
    EXPECT_FALSE(rig.panel.mainEnabled);
    // Three answered, the fourth unanswered; the fifth ran into the countdown unsent.
    EXPECT_EQ(rig.Lines().size(), 4u);
}

TEST_F(Sequences, RecallOfSlotTwoSendsOffRecallAndNineQueriesAndFillsTheFields)
{
    rig.SetLinkState(false, psusim::OutputMode::Independent);
    rig.panel.recallSlot = "2";
    ControlState.OpCode = opIdle;
    SupplyRig::Handle([] { ClickRecallOk(); });
    std::vector<std::string> expected = {"OUT0", "RCL2"};
    expected.insert(expected.end(), kRecallQueries.begin(), kRecallQueries.end());
    EXPECT_EQ(rig.Lines(), expected);
    // Slot 2 of psusim holds 2 V / 0.2 A and 4 V / 0.4 A.
    EXPECT_EQ(rig.panel.FieldText(Field::Edit5), "2.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit6), "0.200");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit7), "4.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit8), "0.400");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit1), "");
    EXPECT_EQ(rig.panel.progress, 0);
    EXPECT_FALSE(rig.panel.queryingVisible);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_TRUE(rig.panel.recallClosed);
}

TEST_F(Sequences, RecallReportingTheOutputOnStartsMonitoring)
{
    rig.SetLinkState(true, psusim::OutputMode::Independent);
    // psusim switches off on OUT0; switch it back on before the status query so the
    // recalled status reports the output on.
    QTimer::singleShot(1300, [this] {
        auto state = rig.sim.State();
        state.outputOn = true;
        rig.sim.SetState(state);
    });
    ControlState.OpCode = opIdle;
    SupplyRig::Handle([] { ClickRecallOk(); });
    EXPECT_EQ(rig.CountLines("OUT1"), 1u);
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_EQ(rig.panel.outputCaption, "ON");
    EXPECT_FALSE(rig.panel.queryingVisible);
    // The poll runs on after the recall: whole cycles go out and the readouts fill again.
    const size_t statusQueries = rig.CountLines("STATUS?");
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.CountLines("STATUS?") >= statusQueries + 2; },
                                     20000));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.panel.FieldText(Field::Edit1) != ""; }));
    EXPECT_TRUE(ControlState.PollEnabled);
    EXPECT_EQ(ControlState.ReplyMode, rmMonitor);
}

TEST_F(Sequences, RecallWithBadStatusModeReportsAndQueriesStatusAgain)
{
    rig.SetLinkState(false, psusim::OutputMode::Independent);
    rig.sim.EditFaults([](psusim::Faults &f) { f.badStatusMode = true; });
    // Once the bad status is on the line, the repeated query gets a good answer: the panel
    // sees the reply only after 100 ms of silence, which leaves the switch plenty of time.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this] {
        for (const auto &reply : rig.sim.SentReplies()) {
            if (reply.text.rfind("TRK:x", 0) == 0)
                rig.sim.EditFaults([](psusim::Faults &f) { f.badStatusMode = false; });
        }
    });
    watch.start(10);
    ControlState.OpCode = opIdle;
    SupplyRig::Handle([] { ClickRecallOk(); });
    EXPECT_EQ(rig.CountLines("STATUS?"), 2u);
    EXPECT_EQ(rig.Lines().back(), "STATUS?");
    // The good second answer cleared the report and left INDEP checked.
    EXPECT_EQ(rig.panel.status[2], "");
    EXPECT_EQ(rig.panel.checkedRadio, 1);
    EXPECT_FALSE(rig.panel.queryingVisible);
}

TEST_F(Sequences, RecallAgainstAPersistentlyBadStatusStopsRequeryingAndEnds)
{
    rig.SetLinkState(false, psusim::OutputMode::Independent);
    rig.sim.EditFaults([](psusim::Faults &f) { f.badStatusMode = true; });
    ControlState.OpCode = opIdle;
    SupplyRig::Handle([] { ClickRecallOk(); });
    // The first status query and a bounded number of repeats; then the recall runs to its end.
    EXPECT_EQ(rig.CountLines("STATUS?"), 1u + kMaxNestedStatusQueries);
    EXPECT_EQ(rig.panel.status[2], "TRACK 出错重发!");
    EXPECT_FALSE(rig.panel.queryingVisible);
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

} // namespace
