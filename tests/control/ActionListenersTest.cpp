// SPDX-License-Identifier: GPL-3.0-or-later
// The action listeners: told as each setpoint, output, mode, save and recall action begins, with
// who acts, and no more once removed.

#include "tests/control/ControlFixture.h"
#include "tests/support/WindowHandlers.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

using Told = std::pair<ActionKind, Actor>;

struct ListenedRow
{
    const char *name;
    std::function<void()> action;
    Told told;
};

// clang-format off
const ListenedRow kListenedRows[] = {
    {"EnterSetpoint", [] { EnterSetpoint(Field::Edit5, "2"); }, {ActionKind::Setpoint, Actor::User}},
    {"EnterSetpointByProgram", [] { EnterSetpoint(Field::Edit6, "0.5", Actor::Program); },
     {ActionKind::Setpoint, Actor::Program}},
    {"StepSetpoint", [] { StepSetpoint(Field::Edit7, true); }, {ActionKind::Setpoint, Actor::User}},
    {"SwitchOutputByProgram", [] { SwitchOutput(false, Actor::Program); },
     {ActionKind::Output, Actor::Program}},
    {"ToggleOutput", [] { ToggleOutput(); }, {ActionKind::Output, Actor::User}},
    {"SelectMode", [] { SelectMode(OutputMode::Series); }, {ActionKind::Mode, Actor::User}},
    {"ModeRadioChecked", [] { ModeChosen(OutputMode::Parallel); }, {ActionKind::Mode, Actor::User}},
    {"Recall", [] { RecallSlot("2"); }, {ActionKind::Recall, Actor::User}},
    {"Save", [] { SaveToSlot("1"); }, {ActionKind::Save, Actor::User}},
};
// clang-format on

class ActionListeners : public ControlFixture, public ::testing::WithParamInterface<ListenedRow>
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // Not linked: nothing goes out, so each row is quick and independent of the wire.
        ControlState.Linked = false;
        ControlState.ModelIndex = 1;
        ControlState.TrackCommand = "TRACK0";
        for (Field f : {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8})
            Type(f, "1.000");
    }
};

TEST_P(ActionListeners, AreToldOnceWithWhoActsEvenWhenNothingCanBeSent)
{
    // Each action is told all the same, before it finds it cannot act.
    std::vector<Told> told;
    const int id = AddActionListener([&](ActionKind kind, Actor by) {
        told.push_back({kind, by});
    });
    RunHandler(GetParam().action);
    EXPECT_EQ(told, std::vector<Told>{GetParam().told});

    RemoveActionListener(id);
    RunHandler(GetParam().action);
    EXPECT_EQ(told.size(), 1u) << "a removed listener is told no more";
}

INSTANTIATE_TEST_SUITE_P(, ActionListeners, ::testing::ValuesIn(kListenedRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ControlFixture, ActionListenersAreNotToldOfOtherActions)
{
    std::vector<Told> told;
    const int id = AddActionListener([&](ActionKind kind, Actor by) {
        told.push_back({kind, by});
    });
    RunHandler([] { SelectModel(2); });
    EXPECT_TRUE(told.empty());
    RemoveActionListener(id);
}

} // namespace
