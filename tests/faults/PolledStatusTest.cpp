// SPDX-License-Identifier: GPL-3.0-or-later
// The status read by each poll cycle shows what the supply did at its own panel, sending
// nothing: the output switched off there ends polling as switching off does, without "OUT0"; a
// mode changed there is checked and its setpoint controls follow, without a mode command. Noise
// shaped like a status changes nothing.

#include "tests/faults/FaultFixture.h"

#include <thread>

namespace {

class PolledStatus : public FaultFixture
{
protected:
    void SetUp() override
    {
        StartRig();
        SupplyForPolling();
        SwitchOnAndPoll();
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.FieldText(Field::Edit1) == "7.000"; }));
    }

    // Changes the supply's state as its own panel would.
    void AtTheSupply(const std::function<void(psusim::SupplyState &)> &change)
    {
        psusim::SupplyState state = rig->sim.State();
        change(state);
        rig->sim.SetState(state);
    }

    size_t CountPrefix(const std::string &prefix) const
    {
        size_t n = 0;
        for (const std::string &line : Lines())
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(PolledStatus, OutputSwitchedOffAtTheSupplyEndsPollingWithoutOut0)
{
    AtTheSupply([](psusim::SupplyState &s) { s.outputOn = false; });

    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.outputCaption == "OFF"; })) << ChunkLog();
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(panel.status[3], kOutputOffAtSupplyText);
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        EXPECT_EQ(panel.FieldText(f), "");
    // Polling has stopped, and nothing was sent for it.
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }));
    const size_t lines = Lines().size();
    SupplyRig::Serve(1500);
    EXPECT_EQ(Lines().size(), lines);
    EXPECT_EQ(rig->CountLines("OUT0"), 0u);
    EXPECT_EQ(Lines().back(), "STATUS?");
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_TRUE(panel.exceptionBoxes.empty());

    // The output button switches it on again as after any off.
    SupplyRig::Handle([] { ToggleOutput(); });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig->CountLines("OUT1") == 2; }));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.FieldText(Field::Edit1) == "7.000"; }));
    EXPECT_TRUE(rig->sim.State().outputOn);
}

struct ModeCase
{
    const char *name;
    psusim::OutputMode mode;
    int radio;
    std::array<bool, 5> enabled; // setpoint pairs 1..4
    const char *trackCommand;
};

class PolledMode : public PolledStatus, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(PolledMode, ModeChangedAtTheSupplyIsShownWithoutAModeCommand)
{
    const ModeCase &row = GetParam();
    AtTheSupply([&](psusim::SupplyState &s) { s.mode = row.mode; });

    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.checkedRadio == row.radio; }))
        << ChunkLog();
    EXPECT_EQ(panel.setpointEnabled, row.enabled);
    EXPECT_EQ(ControlState.TrackCommand, row.trackCommand);
    // The output stays on and polling goes on; no command went out for the mode.
    const size_t lines = PollLines().size();
    ASSERT_TRUE(SupplyRig::WaitUntil(
        [&] { return PollLines().size() >= lines + 2 * kPollQueries.size(); }, 30000));
    EXPECT_EQ(CountPrefix("TRACK"), 0u);
    EXPECT_EQ(rig->CountLines("OUT0"), 0u);
    EXPECT_EQ(panel.outputCaption, "ON");
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_EQ(rig->sim.State().mode, row.mode);

    // Back to independent at the supply: followed the same way.
    AtTheSupply([](psusim::SupplyState &s) { s.mode = psusim::OutputMode::Independent; });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.checkedRadio == 1; }));
    EXPECT_EQ(panel.setpointEnabled, (std::array<bool, 5>{{true, true, true, true, true}}));
    EXPECT_EQ(ControlState.TrackCommand, "TRACK0");
    EXPECT_EQ(CountPrefix("TRACK"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, PolledMode,
                         ::testing::Values(ModeCase{"Parallel",
                                                    psusim::OutputMode::Parallel,
                                                    2,
                                                    {{true, true, true, false, false}},
                                                    "TRACK2"},
                                           ModeCase{"Series",
                                                    psusim::OutputMode::Series,
                                                    3,
                                                    {{true, true, true, false, true}},
                                                    "TRACK1"}),
                         [](const ::testing::TestParamInfo<ModeCase> &info) {
                             return info.param.name;
                         });

TEST_F(PolledStatus, NoiseShapedLikeAStatusSwitchesNothing)
{
    // Whole status lines saying parallel and off, each right behind the reply to a poll query:
    // neither answers a "STATUS?" (the supply's own reply to one always comes first).
    const size_t at = Lines().size();
    std::thread noise([&] {
        if (rig->sim.WaitForLines(at + 1, std::chrono::seconds(15)))
            rig->sim.InjectBytes("TRK:1,0 OUT=0\n\r");
        if (rig->sim.WaitForLines(at + 4, std::chrono::seconds(15)))
            rig->sim.InjectBytes("TRK:1,0 OUT=0\n\r");
    });
    const size_t lines = PollLines().size();
    const bool polled = SupplyRig::WaitUntil(
        [&] { return PollLines().size() >= lines + 3 * kPollQueries.size(); }, 40000);
    noise.join();
    ASSERT_TRUE(polled) << ChunkLog();

    EXPECT_EQ(panel.outputCaption, "ON");
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_EQ(panel.checkedRadio, 1);
    EXPECT_EQ(panel.status[3], "");
    EXPECT_EQ(rig->CountLines("OUT0"), 0u);
    EXPECT_EQ(CountPrefix("TRACK"), 0u);
    EXPECT_TRUE(FieldsOnlyGotNumbers());
}

} // namespace
