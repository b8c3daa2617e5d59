// SPDX-License-Identifier: GPL-3.0-or-later
// *OPC? after a setpoint deferred to the poll that does not leave as the client sent it: it
// answers 0, and the reason is in the client's error queue; held back past its deadline (the
// user typing into the field), it answers 0 all the same with -200 queued. It answers 1 only
// when every setting since the last *OPC? left the port whole.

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
    EXPECT_EQ(client.replies[0], row.error ? "0" : "1");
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
    EXPECT_EQ(Ask(client, "*OPC?"), "0");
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

// Settings refused at once, before *OPC?: it answers 0, each reason in the queue, and the next
// *OPC? answers for the settings after that one only.
struct RefusedRow
{
    const char *name;
    bool linked;
    const char *line;
    const char *error;
};

const RefusedRow kRefusedRows[] = {
    {"BeforeALink", false, "VOLT 5", "-240,\"Hardware error; not linked\""},
    {"BeyondTheLimits", true, "VOLT 99", "-222,\"Data out of range\""},
    {"FollowingChannel1", true, "OUTP:MODE PAR;:SOUR2:VOLT 3",
     "-221,\"Settings conflict; channel 2 follows channel 1 in this mode\""},
};

void PrintTo(const RefusedRow &row, std::ostream *os)
{
    *os << row.name;
}

class RefusedAtOnce : public DispatchRig, public ::testing::WithParamInterface<RefusedRow>
{
};

TEST_P(RefusedAtOnce, OperationCompleteAnswersZeroThenOneForTheNextSettings)
{
    const RefusedRow &row = GetParam();
    if (row.linked)
        Link(false);
    TestClient &client = Connect();
    EXPECT_EQ(Ask(client, std::string(row.line) + ";*OPC?"), "0");
    EXPECT_EQ(Errors(client), std::vector<std::string>{row.error});
    EXPECT_EQ(Ask(client, "*OPC?"), "1") << "nothing failed since the last *OPC?";
}

INSTANTIATE_TEST_SUITE_P(Dispatch, RefusedAtOnce, ::testing::ValuesIn(kRefusedRows),
                         [](const ::testing::TestParamInfo<RefusedRow> &info) {
                             return info.param.name;
                         });

class Deferred : public DispatchRig
{
protected:
    void SetUp() override
    {
        DispatchRig::SetUp();
        Link(true);
    }
};

// *RST while a deferred setting waits: it stays the client's, and what becomes of it after the
// reset reaches the queue.
TEST_F(Deferred, ASettingWaitingAtAResetIsReportedWhenItFails)
{
    TestClient &client = Connect();
    Send(client, "CURR 1");
    ASSERT_TRUE(SupplyRig::WaitUntil(
        [&] { return ControlState.PendingSetpoint.Of(Field::Edit6) != opIdle; }));
    Edit(Field::Edit6, true);
    // The reset's switch-off finds the field being typed into: the change still waits.
    EXPECT_EQ(Ask(client, "*RST;OUTP?"), "0");
    ASSERT_NE(ControlState.PendingSetpoint.Of(Field::Edit6), opIdle);
    SupplyRig::Handle([] { LoseDevice("COM1"); });
    Edit(Field::Edit6, false);
    EXPECT_EQ(Ask(client, "*OPC?"), "0");
    EXPECT_EQ(Errors(client), std::vector<std::string>{"-240,\"Hardware error; not linked\""});
}

// A client's change that left, then many more of the user's own changes to the field before
// the dispatcher looks again (a sequence of the panel holds it back): it still left.
TEST_F(Deferred, AChangeThatLeftStaysLeftAfterManyChangesOfTheUser)
{
    TestClient &client = Connect();
    Send(client, "VOLT 5");
    ASSERT_TRUE(SupplyRig::WaitUntil(
        [&] { return ControlState.PendingSetpoint.Of(Field::Edit5) != opIdle; }));
    Edit(Field::Edit5, true);
    SupplyRig::Handle([&] {
        // A wait of the panel: the dispatcher looks at nothing until it ends.
        Edit(Field::Edit5, false);
        const auto left = [&] {
            const auto lines = Tapped();
            return std::find(lines.begin(), lines.end(), "VSET1:5.") != lines.end();
        };
        for (int waited = 0; waited < 15000 && !left(); waited += 20)
            WaitTicks(20);
        ASSERT_TRUE(left());
        for (int k = 0; k < 20; ++k)
            EnterSetpoint(Field::Edit5, k % 2 ? "6" : "7");
    });
    EXPECT_EQ(Ask(client, "*OPC?"), "1");
    EXPECT_TRUE(Errors(client).empty()) << Joined(Errors(client));
}

} // namespace
