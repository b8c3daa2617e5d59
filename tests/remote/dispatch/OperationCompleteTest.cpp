// SPDX-License-Identifier: GPL-3.0-or-later
// *OPC? after a setpoint deferred to the poll that does not leave as the client sent it: it
// still answers, and the reason is in the client's error queue; held back past its deadline
// (the user typing into the field), it answers all the same with -200 queued.

#include "tests/remote/dispatch/DispatchRig.h"

#include "control/SetpointTable.h"

namespace {

FakePanel &Fake()
{
    return dynamic_cast<FakePanel &>(Panel());
}

void Edit(Field field, bool edited)
{
    Fake().edited[static_cast<size_t>(field)] = edited;
}

struct FateRow
{
    const char *name;
    int model;           // selected before the client's setting
    const char *setting; // deferred: the output is on
    Field field;
    // What happens while the user holds the flush back by typing into the field; the typing
    // then ends.
    std::function<void()> meanwhile;
    const char *error; // queued by *OPC?, or nothing
    const char *wire;  // the line the port gets for the field afterwards, or nothing
};

const FateRow kFateRows[] = {
    {"LeavesOnceTheTypingEnds", 1, "VOLT 5", Field::Edit5, [] {}, nullptr, "VSET1:5."},
    {"ReplacedByTheUsersEntry", 1, "VOLT 5", Field::Edit5, [] { EnterSetpoint(Field::Edit5, "6"); },
     "-221,\"Settings conflict; replaced at the panel before it was sent\"", "VSET1:6."},
    {"ReplacedByTheUsersSpinner", 1, "SOUR2:CURR 1", Field::Edit8,
     [] { StepSetpoint(Field::Edit8, true); },
     "-221,\"Settings conflict; replaced at the panel before it was sent\"", "ISET2:1.001"},
    {"RefusedAtItsFlushAfterAModelWithLowerLimits", 3, "CURR 4", Field::Edit6,
     [] { SelectModel(1); }, "-221,\"Settings conflict; 4.00 A is beyond 3.2 A\"", nullptr},
    {"DroppedByADeviceLoss", 1, "VOLT 5", Field::Edit5, [] { LoseDevice("COM1"); },
     "-240,\"Hardware error; not linked\"", nullptr},
};

void PrintTo(const FateRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingFates : public DispatchRig, public ::testing::WithParamInterface<FateRow>
{
protected:
    void SetUp() override
    {
        DispatchRig::SetUp();
        Link(true);
    }
};

TEST_P(SettingFates, OperationCompleteAnswersWithEachFailureInTheQueue)
{
    const FateRow &row = GetParam();
    SupplyRig::Handle([&] { SelectModel(row.model); });
    TestClient &client = Connect();
    Send(client, row.setting);
    ASSERT_TRUE(SupplyRig::WaitUntil([&] {
        return ControlState.PendingSetpoint.Of(row.field) != opIdle;
    })) << "the setting waits for the poll";
    // The user starts typing into the field: the poll's flush leaves the change waiting.
    Edit(row.field, true);
    SupplyRig::Serve(1000);
    ASSERT_NE(ControlState.PendingSetpoint.Of(row.field), opIdle);
    Send(client, "*OPC?");
    SupplyRig::Handle(row.meanwhile);
    Edit(row.field, false);

    ASSERT_TRUE(WaitReplies(client, 1)) << "*OPC? must answer";
    EXPECT_EQ(client.replies[0], "1");
    if (row.wire) {
        EXPECT_TRUE(WaitForTapped(row.wire)) << Joined(Tapped());
    }
    const std::vector<std::string> errors = Errors(client);
    if (row.error) {
        EXPECT_EQ(errors, std::vector<std::string>{row.error});
    } else {
        EXPECT_TRUE(errors.empty()) << Joined(errors);
    }
    const std::string prefix = SetpointRowFor(row.field)->prefix;
    if (!row.wire) {
        for (const std::string &line : Tapped())
            EXPECT_NE(line.rfind(prefix, 0), 0u) << "nothing of it went out: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Deferred, SettingFates, ::testing::ValuesIn(kFateRows),
                         [](const ::testing::TestParamInfo<FateRow> &info) {
                             return info.param.name;
                         });

class Deadline : public DispatchRig
{
protected:
    void SetUp() override
    {
        DispatchRig::SetUp();
        Link(true);
    }
};

TEST_F(Deadline, OperationCompleteAnswersWhileTheUserTypesAndSaysItDidNotLeave)
{
    dispatcher->SetOperationDeadline(1500);
    TestClient &client = Connect();
    Send(client, "VOLT 5");
    ASSERT_TRUE(SupplyRig::WaitUntil(
        [&] { return ControlState.PendingSetpoint.Of(Field::Edit5) != opIdle; }));
    Edit(Field::Edit5, true);
    EXPECT_EQ(Ask(client, "*OPC?"), "1");
    EXPECT_EQ(Ask(client, "*WAI;OUTP?"), "1");
    EXPECT_EQ(Errors(client),
              (std::vector<std::string>{"-200,\"Execution error; settings not sent in time\"",
                                        "-200,\"Execution error; settings not sent in time\""}));
    // Still the client's: once the typing ends it goes out, and a later *OPC? sees it leave.
    Edit(Field::Edit5, false);
    EXPECT_EQ(Ask(client, "*OPC?"), "1");
    EXPECT_TRUE(Errors(client).empty());
    const auto lines = Tapped();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "VSET1:5."), lines.end()) << Joined(lines);
}

} // namespace
