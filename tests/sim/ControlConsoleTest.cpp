// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatorFixture.h"

#include "sim/ControlConsole.h"

#include <gtest/gtest.h>

namespace psusim::testing {
namespace {

// Types lines into a ControlConsole and looks at the effect on its Simulator, through the
// console's answer, the simulator's state or the bytes a client receives. The first tests need no
// client: they check refusals, the state line and the changes made at the supply's front panel.
// The later ones use SimulatorFixture, send queries and compare the received bytes exactly. There
// this identity reply serves as an end mark: once it has arrived, what came before it is the whole
// effect of the lines typed.
constexpr const char *kIdentityReply = "PSUSIM,DUAL-30V,V1.0\n\r";

TEST(ControlConsoleErrors, RefuseBadLinesWithTheirUsage)
{
    Simulator simulator;
    ControlConsole console(simulator);
    // Searching backwards from position 0 finds the text only at the very start, so each answer
    // must begin with the usage error. The burst counts matter: 1048577 is one over the bound, and
    // 4294967296 is 2 to the power 32, which would become 0 if cut to 32 bits.
    for (const char *line : {"silent",
                             "silent maybe",
                             "drop",
                             "drop 0",
                             "drop x",
                             "duplicate -1",
                             "split 0",
                             "split sometimes",
                             "delay",
                             "delay -5",
                             "burst 0",
                             "load 3 10",
                             "load 1 0",
                             "load 1",
                             "inject",
                             "inject \\q",
                             "bad-status-mode 1",
                             "hangup now",
                             "burst 1048577",
                             "burst 4294967296",
                             "front",
                             "front vset 3 1",
                             "front vset 1 x",
                             "front iset 1",
                             "front output maybe",
                             "front mode weird",
                             "front knob 1 2"})
        EXPECT_EQ(console.Execute(line).rfind("error: usage:", 0), 0u) << line;
    EXPECT_EQ(console.Execute("fly").rfind("error: unknown command 'fly'", 0), 0u);
    // A blank line is neither a command nor an error and gets an empty answer.
    EXPECT_EQ(console.Execute("   "), "");
    EXPECT_NE(console.Execute("help").find("hangup"), std::string::npos);
}

TEST(ControlConsoleState, ShowsSetpointsAndStatus)
{
    Simulator simulator;
    SupplyState state;
    // Setpoints are held in thousandths, so 12000 and 1500 show as 12.000 and 1.500 in the state
    // line.
    state.channels[0] = {12000, 1500};
    state.mode = OutputMode::Series;
    state.outputOn = true;
    simulator.SetState(state);
    ControlConsole console(simulator);
    const std::string line = console.Execute("state");
    EXPECT_NE(line.find("VSET1 12.000 ISET1 1.500"), std::string::npos) << line;
    EXPECT_NE(line.find("TRK:1,1 OUT=1"), std::string::npos) << line;
}

// Each row is what a user does at the supply's own panel, and the state it leaves.
struct FrontPanelCase
{
    const char *line;
    const char *expected; // the state line's part that changed
};

TEST(ControlConsoleFrontPanel, ChangesTheSupplyAsItsOwnKnobAndButtons)
{
    const FrontPanelCase cases[] = {
        {"front vset 1 12.345", "VSET1 12.345 ISET1 1.500"},
        {"front iset 2 1.5", "VSET2 3.000 ISET2 1.500"},
        {"front vset 2 0", "VSET2 0.000"},
        {"front iset 1 5.1", "ISET1 5.100"},
        {"front output on", "OUT=1"},
        {"front mode series", "TRK:1,1 OUT=0"},
        {"front mode parallel", "TRK:1,0 OUT=0"},
        {"front mode indep", "TRK:0,1 OUT=0"},
    };
    // A new simulator for each row keeps one row's change from reaching the next.
    for (const FrontPanelCase &row : cases) {
        Simulator simulator;
        SupplyState state;
        state.channels[0] = {12000, 1500};
        state.channels[1] = {3000, 500};
        // The row that chooses independent mode starts from series, or its mode would be the same
        // before and after. The std::string makes this a comparison of text; two char pointers
        // would be compared by address.
        state.mode = row.line == std::string("front mode indep") ? OutputMode::Series
                                                                 : OutputMode::Independent;
        simulator.SetState(state);
        ControlConsole console(simulator);
        ASSERT_EQ(console.Execute(row.line), "ok") << row.line;
        const std::string line = console.Execute("state");
        EXPECT_NE(line.find(row.expected), std::string::npos) << row.line << ": " << line;
    }
}

TEST(ControlConsoleFrontPanel, ModeMakesChannel2FollowAndItsKnobRefuse)
{
    Simulator simulator;
    SupplyState state;
    state.channels[0] = {12000, 1500};
    state.channels[1] = {3000, 500};
    simulator.SetState(state);
    ControlConsole console(simulator);
    ASSERT_EQ(console.Execute("front mode parallel"), "ok");
    // Parallel mode overwrites both of channel 2's setpoints, 3000 and 500, with those of channel
    // 1.
    EXPECT_EQ(simulator.State().channels[1], (ChannelSetpoints{12000, 1500}));
    EXPECT_EQ(console.Execute("front vset 2 5").rfind("error:", 0), 0u);
    EXPECT_EQ(console.Execute("front iset 2 1").rfind("error:", 0), 0u);
    ASSERT_EQ(console.Execute("front mode series"), "ok");
    EXPECT_EQ(console.Execute("front vset 2 5").rfind("error:", 0), 0u);
    // Series ties only channel 2's voltage to channel 1; its current can be set again, unlike in
    // parallel mode.
    EXPECT_EQ(console.Execute("front iset 2 1"), "ok");
    // The voltage is still channel 1's 12000, so the refused 5 V left no trace, and the current is
    // the 1 A just set.
    EXPECT_EQ(simulator.State().channels[1], (ChannelSetpoints{12000, 1000}));
}

TEST(ControlConsoleFrontPanel, RefusesValuesBeyondTheSupplysRange)
{
    Simulator simulator;
    ControlConsole console(simulator);
    // 5.101 is one thousandth above the 5.1 that the front panel table accepts.
    for (const char *line : {"front vset 1 32.001", "front iset 2 5.101", "front vset 1 -1"})
        EXPECT_EQ(console.Execute(line).rfind("error:", 0), 0u) << line;
    // This simulator was given no state, so a refused value that got through would make it differ
    // from a fresh SupplyState.
    EXPECT_EQ(simulator.State().channels, SupplyState().channels);
    EXPECT_NE(ControlConsole::HelpText().find("front vset"), std::string::npos);
    EXPECT_NE(ControlConsole::HelpText().find("1048576"), std::string::npos);
}

// Each row types console lines, then sends queries; bytes before the identity reply are what
// the switches let through.
struct ConsoleCase
{
    const char *name;
    // Copying an initializer_list does not copy its elements. The rows handed to the tests still
    // point at arrays that live as long as the static table; a row built inside a function would
    // outlive its own.
    std::initializer_list<const char *> typed;
    std::initializer_list<std::string> queries;
    std::string expected;
};

void PrintTo(const ConsoleCase &row, std::ostream *out)
{
    *out << row.name;
}

// TEST_P needs both bases: the fixture brings the simulator and its client, the interface brings
// GetParam.
class ControlConsoleSwitches : public SimulatorFixture,
                               public ::testing::WithParamInterface<ConsoleCase>
{
};

TEST_P(ControlConsoleSwitches, ReachTheSimulator)
{
    const ConsoleCase &row = GetParam();
    UseDistinctState();
    ControlConsole console(*simulator);
    for (const char *line : row.typed)
        ASSERT_EQ(console.Execute(line), "ok") << line;
    Send(row.queries);
    // The switches must be lifted before the identity query, or a silent or dropping simulator
    // would swallow the end mark too.
    ASSERT_EQ(console.Execute("clear"), "ok");
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline)) << client.Received();
    // Comparing everything received also catches surplus bytes, which a search for the expected
    // part would miss.
    EXPECT_EQ(client.Received(), row.expected + kIdentityReply);
}

// Some expectations are worked out from the state the fixture sets. A load of 20 ohms at 12.000 V
// draws 0.600 A. After "silent-after 1" the first reply gets through and the second does not. In
// SwitchesAddUp the first status is dropped and the second arrives with the bad mode. A split
// reply looks whole because only the joined bytes are compared. The injected text needs its length
// of 5, since a plain literal would end at the zero byte.
const ConsoleCase kConsoleCases[] = {
    {"SilentOn", {"silent on"}, {"VSET1?"}, ""},
    {"SilentAfter", {"silent-after 1"}, {"VSET1?", "VSET2?"}, "12.000\n\r"},
    {"SilentOffLiftsSilentAfter", {"silent-after 0", "silent off"}, {"VSET1?"}, "12.000\n\r"},
    {"Drop", {"drop 1"}, {"VSET1?", "VSET2?"}, "3.000\n\r"},
    {"Duplicate", {"duplicate 1"}, {"VSET2?"}, "3.000\n\r3.000\n\r"},
    {"Split", {"split 1"}, {"VSET2?"}, "3.000\n\r"},
    {"BadStatusMode", {"bad-status-mode on"}, {"STATUS?"}, "TRK:x,? OUT=1\n\r"},
    {"BadStatusOutput", {"bad-status-output on"}, {"STATUS?"}, "TRK:1,0 OUT=x\n\r"},
    {"ShortStatus", {"short-status on"}, {"STATUS?"}, "TRK\n\r"},
    {"SwitchesAddUp",
     {"bad-status-mode on", "drop 1"},
     {"STATUS?", "STATUS?"},
     "TRK:x,? OUT=1\n\r"},
    {"ToggleOff", {"short-status on", "short-status off"}, {"STATUS?"}, "TRK:1,0 OUT=1\n\r"},
    {"InjectWithEscapes", {"inject A B\\r\\x00"}, {}, std::string("A B\r\0", 5)},
    {"Load", {"load 1 20"}, {"IOUT1?"}, "0.600\n\r"},
    {"Delay", {"delay 50"}, {"VSET1?"}, "12.000\n\r"},
};

INSTANTIATE_TEST_SUITE_P(Lines, ControlConsoleSwitches, ::testing::ValuesIn(kConsoleCases),
                         [](const ::testing::TestParamInfo<ConsoleCase> &info) {
                             return std::string(info.param.name);
                         });

using ControlConsoleLine = SimulatorFixture;

TEST_F(ControlConsoleLine, BurstAndHangUp)
{
    ControlConsole console(*simulator);
    ASSERT_EQ(console.Execute("burst 500"), "ok");
    // All 500 bytes are read before the hang-up, so that it cannot cut the burst short.
    ASSERT_TRUE(client.ReadAtLeast(500, kDeadline));
    ASSERT_EQ(console.Execute("hangup"), "ok");
    EXPECT_TRUE(client.WaitForHangUp(kDeadline));
    EXPECT_EQ(client.Received().size(), 500u);
}

TEST_F(ControlConsoleLine, BurstAtItsBoundGoesOutAndBeyondItSendsNothing)
{
    ControlConsole console(*simulator);
    // Beyond the bound the count is refused before anything is allocated or queued.
    EXPECT_EQ(console.Execute("burst 2000000000").rfind("error: usage:", 0), 0u);
    EXPECT_EQ(console.Execute("burst 1048577").rfind("error: usage:", 0), 0u);
    ASSERT_EQ(console.Execute("burst 1048576"), "ok");
    // A full burst is far larger than the other replies and gets its own, longer deadline.
    EXPECT_TRUE(client.ReadAtLeast(Simulator::kMaxBurstBytes, std::chrono::seconds(60)));
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    // The exact total shows that the two refused bursts added nothing to the line.
    EXPECT_EQ(client.Received().size(), Simulator::kMaxBurstBytes + strlen(kIdentityReply));
}

TEST_F(ControlConsoleLine, HangUpAfterSendsThatManyRepliesFirst)
{
    ControlConsole console(*simulator);
    ASSERT_EQ(console.Execute("hangup-after 1"), "ok");
    Send({"*IDN?"});
    EXPECT_TRUE(client.WaitForHangUp(kDeadline));
    // The hang-up must wait until the whole reply is out, with its line ending.
    EXPECT_EQ(client.Received(), kIdentityReply);
}

TEST_F(ControlConsoleLine, HangUpAfterZeroHangsUpAtOnce)
{
    // Once a reply is out the simulator's thread waits for the line with nothing due.
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    ControlConsole console(*simulator);
    // No query follows, so a count of zero has to act on the command itself and not on the next
    // reply.
    ASSERT_EQ(console.Execute("hangup-after 0"), "ok");
    EXPECT_TRUE(client.WaitForHangUp(kDeadline));
    // The simulator must report the hang-up as well as the client seeing it.
    EXPECT_TRUE(simulator->WaitForHangUp(kDeadline));
}

} // namespace
} // namespace psusim::testing
