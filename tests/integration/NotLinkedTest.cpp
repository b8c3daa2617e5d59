// SPDX-License-Identifier: GPL-3.0-or-later
// Before a link, and after the panel has dropped back to the state before one, no action that
// acts on the supply sends a line: psusim over a pseudo-terminal receives nothing.

#include "control/Init.h"
#include "tests/support/SupplyRig.h"
#include "tests/support/WindowHandlers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct NotLinkedRow
{
    const char *name;
    std::function<ActionResult()> action;
};

// clang-format off
const NotLinkedRow kNotLinkedRows[] = {
    {"enterSetpoint", [] { return EnterSetpoint(Field::Edit5, "5"); }},
    {"stepSetpoint", [] { return StepSetpoint(Field::Edit6, true); }},
    {"outputOn", [] { return SwitchOutput(true); }},
    {"outputButton", [] { return ToggleOutput(); }},
    {"selectMode", [] { return SelectMode(OutputMode::Series); }},
    {"modeRadioChecked", [] { return ModeChosen(OutputMode::Parallel); }},
    {"save", [] { return SaveToSlot("1"); }},
    {"recall", [] { return RecallSlot("2"); }},
};
// clang-format on

class NotLinked : public ::testing::TestWithParam<NotLinkedRow>
{
protected:
    void SetUp() override
    {
        QString reason;
        ASSERT_TRUE(rig.Open(&reason)) << reason.toStdString();
        ControlState.ModelIndex = 1;
        ControlState.TrackCommand = "TRACK0";
        rig.panel.SetFieldText(Field::Edit6, "1.000");
    }

    // Runs the row's action as a handler does; then a probe line shows that the wire works and
    // that nothing went out before it.
    void ExpectNothingSent(const NotLinkedRow &row)
    {
        const size_t before = rig.Lines().size();
        ActionResult result;
        SupplyRig::Handle([&] { result = row.action(); });
        EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(Outcome::NotLinked));
        EXPECT_EQ(result.reason, "Not linked");
        // An operation that arms no reply guard: the probe waits for nothing.
        ControlState.OpCode = opRecall;
        SupplyRig::Handle([] { SendCommand("STATUS?"); });
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.Lines().size() > before; }));
        const auto lines = rig.Lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()),
                  std::vector<std::string>{"STATUS?"});
    }

    SupplyRig rig;
};

TEST_P(NotLinked, BeforeTheFirstLinkNothingGoesOut)
{
    ExpectNothingSent(GetParam());
}

TEST_P(NotLinked, AfterTheSupplyIsDroppedNothingGoesOut)
{
    rig.SetLinkState(false);
    SupplyRig::Handle([] { ClickLink(); });
    // A link with the output off ends in the output-off line.
    ASSERT_TRUE(rig.WaitForLine("OUT0"));
    ASSERT_TRUE(ControlState.Linked);
    // The state before a link, as after a device loss or before another port is opened.
    SupplyRig::Handle([] { DropToUnlinked(); });
    ExpectNothingSent(GetParam());
}

INSTANTIATE_TEST_SUITE_P(, NotLinked, ::testing::ValuesIn(kNotLinkedRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NotLinkedSave, SaysTheSaveDidNotHappen)
{
    SupplyRig rig;
    ASSERT_TRUE(rig.Open());
    SupplyRig::Handle([] { ClickSaveOk(); });
    EXPECT_TRUE(rig.panel.saveClosed);
    EXPECT_EQ(rig.panel.StatusText(StatusPanel::Panel3), "Not saved to slot 1");
}

TEST(NotLinkedRecall, StillClosesItsDialog)
{
    SupplyRig rig;
    ASSERT_TRUE(rig.Open());
    SupplyRig::Handle([] { ClickRecallOk(); });
    EXPECT_TRUE(rig.panel.recallClosed);
    EXPECT_FALSE(rig.panel.queryingVisible);
}

} // namespace
