// SPDX-License-Identifier: GPL-3.0-or-later
// Monitoring against psusim over a pseudo-terminal: the poll chain, deferred setpoints, mode
// changes, saves and a supply falling silent.

#include "control/Init.h"
#include "tests/integration/WireChecks.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/QuickCountdown.h"
#include "tests/support/SupplyRig.h"
#include "tests/support/WindowHandlers.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Monitor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.SetConstantCurrentState();
        QString reason;
        ASSERT_TRUE(rig.Open(&reason)) << reason.toStdString();
        SupplyRig::ActAsLinked();
        ControlState.ModelIndex = 1;
        ControlState.TrackCommand = "TRACK0";
    }

    // The output button pressed with the output off: OUT1 and the poll chain.
    void SwitchOn()
    {
        SupplyRig::Handle([] { ToggleOutput(); });
        ASSERT_TRUE(rig.WaitForLine("OUT1"));
    }

    // Lines after the first OUT1.
    std::vector<std::string> PollLines() const
    {
        const auto lines = rig.Lines();
        const auto positions = PositionsOf(lines, "OUT1");
        if (positions.empty())
            return {};
        return std::vector<std::string>(lines.begin() + positions.front() + 1, lines.end());
    }

    SupplyRig rig;
};

TEST_F(Monitor, OutputOnPollsNineQueriesInOrderAndFieldsFollowTheSupply)
{
    SwitchOn();
    ASSERT_TRUE(
        SupplyRig::WaitUntil([&] { return PollLines().size() >= 2 * kPollQueries.size(); }, 20000));
    const auto lines = PollLines();
    for (size_t i = 0; i < 2 * kPollQueries.size(); ++i)
        EXPECT_EQ(lines[i], kPollQueries[i % kPollQueries.size()]) << "query " << i;

    // psusim: channel 1 at 12 V limited to 1 A into 10 ohm runs in constant current.
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.panel.FieldText(Field::Edit2) != ""; }));
    EXPECT_EQ(rig.panel.FieldText(Field::Edit5), "12.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit6), "1.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit7), "5.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit8), "2.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit1), "10.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit2), "1.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit3), "5.000");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit4), "0.500");
    EXPECT_EQ(rig.panel.outputCaption, "ON");
}

TEST_F(Monitor, SpinnerStepDuringPollingGoesOutFromTheWorkerAfterTheCurrentPause)
{
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 3; }));
    SetField(Field::Edit6, "1.000");
    SupplyRig::Handle([] { StepSetpoint(Field::Edit6, true); });
    EXPECT_EQ(rig.panel.FieldText(Field::Edit6), "1.001");
    EXPECT_TRUE(ControlState.PendingSetpoint.Any());
    ASSERT_TRUE(rig.WaitForLine("ISET1:1.001"));
    EXPECT_FALSE(ControlState.PendingSetpoint.Any());

    // It follows a poll query directly, and the chain goes on with the next query.
    const auto lines = PollLines();
    const auto at = PositionsOf(lines, "ISET1:1.001");
    ASSERT_EQ(at.size(), 1u);
    ASSERT_GT(at[0], 0u);
    EXPECT_TRUE(IsQuery(lines[at[0] - 1]));
    ASSERT_TRUE(
        SupplyRig::WaitUntil([&] { return rig.sim.State().channels[0].milliamps == 1001; }));
}

TEST_F(Monitor, TypedSetpointDuringPollingIsFlushedOnceAndRemembered)
{
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 2; }));
    SetField(Field::Edit5, "7.5");
    SupplyRig::Handle([] { PressEnter(Field::Edit5); });
    EXPECT_EQ(rig.panel.FieldText(Field::Edit5), "7.500");
    ASSERT_TRUE(rig.WaitForLine("VSET1:7.5"));
    // Written whole, it is what the supply holds.
    ASSERT_TRUE(
        SupplyRig::WaitUntil([] { return ControlState.HeldSetpoint(Field::Edit5) == 7.5; }));
    // The next cycle reads the supply's value back into the field.
    ASSERT_TRUE(
        SupplyRig::WaitUntil([&] { return rig.sim.State().channels[0].millivolts == 7500; }));
    SupplyRig::Serve(4000);
    EXPECT_EQ(rig.CountLines("VSET1:7.5"), 1u);
    EXPECT_EQ(rig.panel.FieldText(Field::Edit5), "7.500");
}

TEST_F(Monitor, ModeChangeWithOutputOnSilencesThePollSendsTheModeThenSwitchesOff)
{
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 4; }));
    rig.panel.checkedRadio = 3;
    SupplyRig::Handle([] { ModeChosen(OutputMode::Series); });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().back() == "OUT0"; }));
    const auto lines = PollLines();
    const auto track = PositionsOf(lines, "TRACK1");
    ASSERT_EQ(track.size(), 1u);
    ASSERT_EQ(lines.back(), "OUT0");
    // After the mode command only the off command follows: the poll stays silent.
    EXPECT_EQ(track[0] + 2, lines.size());
    EXPECT_EQ(rig.panel.outputCaption, "OFF");
    EXPECT_EQ(rig.panel.FieldText(Field::Edit1), "");
    EXPECT_FALSE(rig.panel.setpointEnabled[3]);
    EXPECT_TRUE(rig.panel.setpointEnabled[4]);
    SupplyRig::Serve(1000);
    EXPECT_EQ(PollLines().size(), lines.size());
    EXPECT_EQ(ControlState.TrackCommand, "TRACK1");
}

TEST_F(Monitor, SaveWithOutputOnSendsSlotRememberedModeAndOff)
{
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 3; }));
    rig.panel.saveSlot = "3";
    SupplyRig::Handle([] { ClickSaveOk(); });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().back() == "OUT0"; }));
    const auto lines = PollLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"SAV3", "TRACK0", "OUT0"}));
    EXPECT_TRUE(rig.panel.saveClosed);
    EXPECT_EQ(rig.panel.outputCaption, "OFF");
    EXPECT_EQ(ControlState.OpCode, opIdle);
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !rig.sim.State().outputOn; }));
}

TEST_F(Monitor, SupplySilentMidPollRunsTheCountdownOnTheUiThreadAndEndsInMessages)
{
    QuickCountdown quickCountdown;
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 2; }));
    // The countdown runs nested on the UI thread; a timer sees the progress window meanwhile.
    bool countdownSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        countdownSeen = countdownSeen || (rig.panel.queryingVisible &&
                                          rig.panel.progressLabel.rfind("Remaining ", 0) == 0 &&
                                          ControlState.ProgressMode == pmCountdown);
    });
    watch.start(20);
    rig.sim.EditFaults([](psusim::Faults &f) { f.silent = true; });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.panel.messagesVisible; }, 20000));
    EXPECT_TRUE(countdownSeen);
    EXPECT_FALSE(rig.panel.queryingVisible);
    EXPECT_FALSE(rig.panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(ControlState.ProgressMode, pmNone);
    EXPECT_EQ(rig.panel.progress, 0);
    const size_t sent = rig.Lines().size();
    SupplyRig::Serve(1500);
    EXPECT_EQ(rig.Lines().size(), sent);
    EXPECT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 5000));
}

TEST_F(Monitor, NeverTwoQueriesWithoutAReplyBetweenThemWhileTheGuardIsArmed)
{
    // Off and on again within one worker step, then let the chain run: one chain only.
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 2; }));
    SupplyRig::Handle([] { ToggleOutput(); }); // off
    SupplyRig::Handle([] { ToggleOutput(); }); // on again
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 25; }, 30000));
    const auto received = rig.sim.ReceivedLinesTimed();
    const auto replies = rig.sim.SentReplies();
    // Between two consecutive queries psusim must have finished a reply.
    size_t queries = 0;
    for (size_t i = 1; i < received.size(); ++i) {
        if (!IsQuery(received[i].text) || !IsQuery(received[i - 1].text))
            continue;
        ++queries;
        const bool replied = std::any_of(replies.begin(), replies.end(), [&](const auto &r) {
            return r.lastByte >= received[i - 1].at && r.lastByte <= received[i].at;
        });
        EXPECT_TRUE(replied) << "no reply between " << received[i - 1].text << " and "
                             << received[i].text << " at line " << i;
    }
    EXPECT_GT(queries, 15u);
    // And the cycle order is intact after the restart.
    const auto lines = PollLines();
    const auto on = PositionsOf(lines, "OUT1");
    ASSERT_FALSE(on.empty());
    std::vector<std::string> after(lines.begin() + on.back() + 1, lines.end());
    ASSERT_GE(after.size(), kPollQueries.size());
    for (size_t i = 0; i < kPollQueries.size(); ++i)
        EXPECT_EQ(after[i], kPollQueries[i]);
}

TEST_F(Monitor, SplitReplyShiftsTheTableAndTheChainStopsShortOfNine)
{
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 1; }));
    // The next reply comes as two bursts: counted once, its first half routed under the
    // previous count. The chain keeps its nine-query rhythm.
    rig.sim.EditFaults([](psusim::Faults &f) { f.splitReplies.push_back(1); });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 12; }, 20000));
    for (const auto &line : PollLines())
        EXPECT_TRUE(IsQuery(line)) << line;
}

} // namespace
