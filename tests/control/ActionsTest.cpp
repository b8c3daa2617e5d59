// SPDX-License-Identifier: GPL-3.0-or-later
// What each action reports to a caller that is not a window: done, refused with the panel's
// reason, deferred to the poll, or not linked; and that the panel shows the same as after a click.

#include "tests/control/ControlFixture.h"
#include "tests/support/WindowHandlers.h"

#include <functional>

namespace {

class Actions : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        panel.status[3] = "old";
        ControlState.ModelIndex = 1;
        ControlState.OpCode = opIdle;
        ControlState.TrackCommand = "TRACK0";
        for (Field f : {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8}) {
            Type(f, "1.000");
            ControlState.SetHeldSetpoint(f, 1.0);
        }
    }

    // Runs an action as a handler does and returns what it reported.
    static ActionResult Act(const std::function<ActionResult()> &action)
    {
        ActionResult result = Refused("abandoned");
        RunHandler([&] { result = action(); });
        return result;
    }
};

struct ResultRow
{
    const char *name;
    std::function<void(FakePanel &)> given;
    std::function<ActionResult()> action;
    ActionResult expected;
    std::vector<std::string> lines;
    const char *status = nullptr; // status panel 3 afterwards; nullptr: not looked at
};

void OutputOn(FakePanel &)
{
    ControlState.OutputOn = true;
}

// clang-format off
const ResultRow kResultRows[] = {
    {"enteredTextIsShownNormalisedAndSent", nullptr,
     [] { return EnterSetpoint(Field::Edit5, "12"); }, Done(), {"VSET1:12."}, ""},
    {"enteredValueTheSupplyHoldsSendsNothing", nullptr,
     [] { return EnterSetpoint(Field::Edit6, "1"); }, Done(), {}},
    {"enteredValueBeyondTheModelIsRefusedWithItsReason", nullptr,
     [] { return EnterSetpoint(Field::Edit5, "33"); }, Refused("33 V is beyond 32 V"), {}, "33 V is beyond 32 V"},
    {"enteredTextThatIsNoNumberIsRefused", nullptr,
     [] { return EnterSetpoint(Field::Edit8, "1..2"); }, Refused("1..2 is not a number"), {}, "1..2 is not a number"},
    {"enteredWhileTheOutputIsOnWaitsForThePoll", OutputOn,
     [] { return EnterSetpoint(Field::Edit7, "5"); }, Deferred(), {}},
    {"aReadoutIsNoSetpoint", nullptr,
     [] { return EnterSetpoint(Field::Edit1, "5"); }, Refused("No setpoint field"), {}},
    {"stepGoesOutAtOnceWithTheOutputOff", nullptr,
     [] { return StepSetpoint(Field::Edit6, true); }, Done(), {"ISET1:1.001"}},
    {"stepWhileTheOutputIsOnWaitsForThePoll", OutputOn,
     [] { return StepSetpoint(Field::Edit5, false); }, Deferred(), {}},
    {"stepFromNothingKnownIsRefused",
     [](FakePanel &panel) {
         panel.SetFieldText(Field::Edit7, "");
         ControlState.ForgetHeldSetpoint(Field::Edit7);
     },
     [] { return StepSetpoint(Field::Edit7, true); }, Refused("Supply value not known"), {}, "Supply value not known"},
    {"outputAlreadyOffSendsNothing", nullptr,
     [] { return SwitchOutput(false); }, Done(), {}},
    {"outputOnWhileAChangeCannotGoOutIsRefused",
     [](FakePanel &panel) {
         ControlState.PendingSetpoint.Set(Field::Edit5, opSpinVSet1);
         panel.edited[static_cast<size_t>(Field::Edit5)] = true;
     },
     [] { return SwitchOutput(true); }, Refused("Output kept off: a setpoint change was not sent"),
     {}, "Output kept off: a setpoint change was not sent"},
    {"modeAlreadyShownSendsNothing", nullptr,
     [] { return SelectMode(OutputMode::Independent); }, Done(), {}},
    {"modeIsCheckedAndSent", nullptr,
     [] { return SelectMode(OutputMode::Series); }, Done(), {"TRACK1"}},
    {"saveGoesToTheSlotNamed", nullptr,
     [] { return SaveToSlot("3"); }, Done(), {"SAV3"}},
    {"linkNotConfirmedDoesNothing", nullptr,
     [] { return LinkSupply(false); }, Refused("Link not confirmed"), {}},
    {"noSuchModel", nullptr,
     [] { return SelectModel(4); }, Refused("No such model"), {}},
};
// clang-format on

class ActionResults : public Actions, public ::testing::WithParamInterface<ResultRow>
{
};

TEST_P(ActionResults, ReportWhatHappened)
{
    const ResultRow &row = GetParam();
    if (row.given)
        row.given(panel);
    const ActionResult result = Act(row.action);
    EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(row.expected.outcome));
    EXPECT_EQ(result.reason, row.expected.reason);
    EXPECT_EQ(Lines(), row.lines);
    if (row.status) {
        EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), row.status);
    }
}

INSTANTIATE_TEST_SUITE_P(, ActionResults, ::testing::ValuesIn(kResultRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Actions, EnteredTextIsWhatTheFieldShowsAsAfterTyping)
{
    EXPECT_EQ(Act([] { return EnterSetpoint(Field::Edit7, "5"); }), Done());
    EXPECT_EQ(panel.FieldText(Field::Edit7), "5.000");
    EXPECT_EQ(ControlState.HeldSetpoint(Field::Edit7), 5.0);
    // Refused: the field goes back to what the supply holds, as after a typed entry.
    EXPECT_EQ(Act([] { return EnterSetpoint(Field::Edit7, "40"); }),
              Refused("40 V is beyond 32 V"));
    EXPECT_EQ(panel.FieldText(Field::Edit7), "5.000");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"VSET2:5."}));
}

TEST_F(Actions, ADeferredChangeGoesOutWithTheNextFlush)
{
    ControlState.OutputOn = true;
    EXPECT_EQ(Act([] { return EnterSetpoint(Field::Edit5, "2.5"); }), Deferred());
    EXPECT_EQ(ControlState.PendingSetpoint.Of(Field::Edit5), opTypedVSet1);
    EXPECT_TRUE(Lines().empty());
    ControlState.OpCode = opStartPoll;
    FlushPendingSetpoint();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"VSET1:2.5"}));
}

TEST_F(Actions, ALineThePortRefusesIsReportedNotSent)
{
    byteBudget = 0;
    EXPECT_EQ(Act([] { return EnterSetpoint(Field::Edit5, "7"); }), Refused("Not sent"));
    // The field shows what the supply holds, not the value it was not sent.
    EXPECT_EQ(panel.FieldText(Field::Edit5), "1.000");
    EXPECT_EQ(Act([] { return SaveToSlot("2"); }), Refused("Not saved to slot 2"));
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), "Not saved to slot 2");
}

TEST_F(Actions, AnOutputLineThePortRefusesIsReportedNotSent)
{
    // Off: the panel shows the output off as after the click; the caller learns the line did
    // not go.
    ControlState.OutputOn = true;
    byteBudget = 0;
    EXPECT_EQ(Act([] { return SwitchOutput(false); }), Refused("Not sent"));
    EXPECT_EQ(panel.outputCaption, "OFF");
    // On: nothing waits, so only "OUT1" itself can fail.
    EXPECT_EQ(Act([] { return SwitchOutput(true); }), Refused("Not sent"));
    StopPollWorker();
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(panel.errorBoxes.empty());
}

} // namespace
