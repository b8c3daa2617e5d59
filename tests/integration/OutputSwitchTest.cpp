// SPDX-License-Identifier: GPL-3.0-or-later
// Switching on behind a setpoint change, and mode commands and saves that do not go out, against
// psusim over a pseudo-terminal.

#include "control/Init.h"
#include "tests/integration/WireChecks.h"
#include "tests/support/SupplyRig.h"
#include "tests/support/WindowHandlers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class OutputSwitch : public ::testing::Test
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
        for (Field f : {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8})
            rig.panel.SetFieldText(f, f == Field::Edit5 ? "12.000" : "1.000");
    }

    SupplyRig rig;
};

TEST_F(OutputSwitch, OutputStaysOffWhileASetpointChangeCannotGoOutAndComesOnAfterIt)
{
    SupplyRig::Handle([] { ToggleOutput(); });
    ASSERT_TRUE(rig.WaitForLine("OUT1"));
    // A step while polling, then the user types on in the field before the poll sends it.
    SupplyRig::Handle([] { StepSetpoint(Field::Edit5, true); });
    rig.panel.edited[static_cast<size_t>(Field::Edit5)] = true;
    SupplyRig::Handle([] { ToggleOutput(); });
    ASSERT_TRUE(rig.WaitForLine("OUT0"));
    ASSERT_NE(ControlState.PendingSetpoint.Of(Field::Edit5), opIdle);

    SupplyRig::Handle([] { ToggleOutput(); });
    SupplyRig::Serve(1000);
    EXPECT_EQ(rig.CountLines("OUT1"), 1u) << "on before the change would give the old voltage";
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_FALSE(rig.sim.State().outputOn);
    EXPECT_EQ(rig.panel.outputCaption, "OFF");
    EXPECT_EQ(rig.panel.status[3], "Output kept off: a setpoint change was not sent");
    EXPECT_FALSE(PollWorkerAlive());

    // The field left as it was: the change goes out first, then the output comes on.
    rig.panel.edited[static_cast<size_t>(Field::Edit5)] = false;
    SupplyRig::Handle([] { ToggleOutput(); });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.CountLines("OUT1") == 2; }));
    const auto lines = rig.Lines();
    const auto on = PositionsOf(lines, "OUT1");
    const auto set = PositionsOf(lines, "VSET1:12.001");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_LT(set.front(), on.back());
    EXPECT_GT(set.front(), PositionsOf(lines, "OUT0").back());
    EXPECT_TRUE(ControlState.OutputOn);
}

// An operation whose command the port refuses.
struct RefusedRow
{
    const char *name;
    std::function<void(FakePanel &)> run;
    const char *status;
    std::function<void(const FakePanel &)> check;
};

const RefusedRow kRefusedRows[] = {
    {"ModeCommand",
     [](FakePanel &panel) {
         panel.CheckRadio(Radio::RadioButton2);
         SupplyRig::Handle([] { ModeChosen(OutputMode::Parallel); });
     },
     "Mode not changed",
     [](const FakePanel &panel) {
         // Back to the mode the supply holds, with its controls.
         EXPECT_EQ(panel.checkedRadio, 1);
         EXPECT_TRUE(panel.setpointEnabled[3]);
         EXPECT_TRUE(panel.setpointEnabled[4]);
         EXPECT_EQ(ControlState.TrackCommand, "TRACK0");
     }},
    {"Save",
     [](FakePanel &panel) {
         panel.saveSlot = "2";
         SupplyRig::Handle([] { ClickSaveOk(); });
     },
     "Not saved to slot 2", [](const FakePanel &panel) { EXPECT_TRUE(panel.saveClosed); }},
};

class Refused : public OutputSwitch, public ::testing::WithParamInterface<RefusedRow>
{
};

TEST_P(Refused, PanelShowsWhatTheSupplyHoldsAndSaysWhatWasNotDone)
{
    // The port is gone from under the panel: every write is refused.
    rig.comm.StopComm();
    GetParam().run(rig.panel);
    EXPECT_EQ(rig.panel.errorBoxes, std::vector<std::string>{"发送失败 !"});
    EXPECT_EQ(rig.panel.status[3], GetParam().status);
    GetParam().check(rig.panel);
    EXPECT_TRUE(rig.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, Refused, ::testing::ValuesIn(kRefusedRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
