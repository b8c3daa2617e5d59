// SPDX-License-Identifier: GPL-3.0-or-later
// Settings refused with nothing sent and nothing changed on the panel, each with its error.

#include "tests/remote/dispatch/DispatchRig.h"

namespace {

// Checks that a refused setting leaves both the port and the panel untouched and queues exactly
// one error for its client. The table drives one parameterised test: link or stay unlinked,
// arrange the obstacle, take a view of the panel, send the line, then compare. Two separate tests
// cover an authority check that blocks every setting, and a step that fails for lack of a value to
// start from.
struct RefusalRow
{
    const char *name;
    std::function<void(DispatchRig *)> arrange; // may be empty
    const char *line;
    const char *error;
    // Setting up may itself write to the port: the tap is cleared after it.
    bool linked = true;
};

const char *const kRange = "-222,\"Data out of range\"";
const char *const kNotLinked = "-240,\"Hardware error; not linked\"";
const char *const kEdited = "-200,\"Execution error; being edited at the panel\"";

// The fake panel is told the user is typing into the field; no text changes. The cast to a
// reference throws if another panel is installed.
void EditField(Field field)
{
    dynamic_cast<FakePanel &>(Panel()).edited[static_cast<size_t>(field)] = true;
}

// The limits in force with model 1 are 32 V and 3.2 A, so 32.001 fails by a single step of the
// last decimal and 3.3 A by 0.1. A trailing false marks rows that run without a link; DeviceLost
// links first and loses the device in arrange, so it keeps the default.
const RefusalRow kRefusalRows[] = {
    {"VoltageBeyondLimit", {}, "VOLT 32.001", kRange},
    {"CurrentBeyondModel", {}, "SOUR2:CURR 3.3", kRange},
    {"SupplyLineBeyondLimit", {}, "VSET1:40", kRange},
    {"NegativeVoltage", {}, "VOLT -1", kRange},
    {"EditedField", [](DispatchRig *) { EditField(Field::Edit5); }, "VOLT 5", kEdited},
    {"EditedFieldStep", [](DispatchRig *) { EditField(Field::Edit8); }, "SOUR2:CURR UP", kEdited},
    {"EditedFieldMaximum", [](DispatchRig *) { EditField(Field::Edit6); }, "ISET1:1", kEdited},
    {"ChannelTwoFollowsInParallel",
     [](DispatchRig *) { SupplyRig::Handle([] { SelectMode(OutputMode::Parallel); }); },
     "SOUR2:VOLT 5", "-221,\"Settings conflict; channel 2 follows channel 1 in this mode\""},
    {"NotLinkedVoltage", {}, "VOLT 5", kNotLinked, false},
    {"NotLinkedOutput", {}, "OUTP ON", kNotLinked, false},
    {"NotLinkedMode", {}, "OUTP:MODE SER", kNotLinked, false},
    {"NotLinkedSave", {}, "*SAV 1", kNotLinked, false},
    {"NotLinkedRecall", {}, "RCL2", kNotLinked, false},
    {"NotLinkedSupplyLine", {}, "ISET2:1", kNotLinked, false},
    {"DeviceLost", [](DispatchRig *) { SupplyRig::Handle([] { LoseDevice("COM1"); }); }, "VOLT 5",
     kNotLinked},
};

class Refusals : public DispatchRig, public ::testing::WithParamInterface<RefusalRow>
{
};

TEST_P(Refusals, SendNothingChangeNothingAndQueueTheirError)
{
    const RefusalRow &row = GetParam();
    // Link checks that the model is 1; without a link the index is set directly so that both kinds
    // of row run with the same model.
    if (row.linked)
        Link(false);
    else
        ControlState.ModelIndex = 1;
    if (row.arrange)
        row.arrange(this);
    ClearTap();
    // Taken after arrange, so what the arrangement changed on the panel, such as the parallel
    // mode, is not blamed on the command.
    const PanelView before = View();
    TestClient &client = Connect();
    Send(client, row.line);
    // Reading the errors also waits: its first reply comes after the refused line was handled, so
    // the port and panel checks below must follow it.
    EXPECT_EQ(Errors(client), std::vector<std::string>{row.error});
    EXPECT_TRUE(Tapped().empty()) << Joined(Tapped());
    EXPECT_EQ(View(), before) << "panel 3: " << rig.panel.status[3];
}

INSTANTIATE_TEST_SUITE_P(Dispatch, Refusals, ::testing::ValuesIn(kRefusalRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DispatchRig, TheAuthorityCheckKeepsItsAuthorityOverEverySetting)
{
    Link(false);
    std::string why = "Command protected; a program is running";
    // The check captures why by reference, so changing the string later changes its answer without
    // installing it again. Text in it refuses the setting and becomes the -203 message; an empty
    // string lets it through.
    dispatcher->SetAuthorityCheck([&] { return why; });
    TestClient &client = Connect();
    const PanelView before = View();
    Send(client, "VOLT 5;OUTP ON;*RCL 1;TRACK1");
    // One line carries four settings and gives four errors: a refusal does not stop the commands
    // behind it.
    EXPECT_EQ(Errors(client),
              std::vector<std::string>(4, "-203,\"Command protected; a program is running\""));
    // The query is still answered, with the voltage read at the link, which shows that VOLT 5 had
    // no effect.
    EXPECT_EQ(Ask(client, "VOLT?"), "12.345");
    EXPECT_TRUE(Tapped().empty()) << Joined(Tapped());
    EXPECT_EQ(View(), before);
    EXPECT_FALSE(dispatcher->Controller()) << "a refused client does not take control";

    why.clear();
    Send(client, "VOLT 5");
    EXPECT_EQ(Ask(client, "VOLT?"), "5.000");
}

TEST_F(DispatchRig, AnActionsOwnRefusalIsASettingsConflict)
{
    Link(false);
    TestClient &client = Connect();
    // The field holds text the supply could not take, and the supply's value is unknown.
    rig.panel.SetFieldText(Field::Edit5, "abc");
    // UP needs a present value to add a step to, as from 12.345 to 12.346. With neither a readable
    // field nor a held value there is none, so both have to be spoiled before the command is sent.
    ControlState.ForgetHeldSetpoint(Field::Edit5);
    Send(client, "VOLT UP");
    EXPECT_EQ(Errors(client),
              std::vector<std::string>{"-221,\"Settings conflict; Supply value not known\""});
    EXPECT_TRUE(Tapped().empty()) << Joined(Tapped());
}

} // namespace
