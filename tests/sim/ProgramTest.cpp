// SPDX-License-Identifier: GPL-3.0-or-later
#include "PtyClient.h"
#include "psu/Version.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace psusim::testing {
namespace {

using namespace std::chrono_literals;

// Runs the real psusim program as a child process and checks it from outside. The fixture starts
// it with piped standard streams and reads the slave path from its first output line; tests then
// send queries through a PtyClient and console commands through stdin. Results are judged by the
// reply bytes, the text on stderr and the exit code. The pty and the console are separate
// channels, so a test that uses both waits for the console's answer before it relies on a command.
constexpr std::chrono::milliseconds kDeadline{10000};
constexpr const char *kIdentityReply = "PSUSIM,DUAL-30V,V1.0\n\r";
const ChildProcess::Options kPiped{
    ChildProcess::Stream::Pipe, ChildProcess::Stream::Pipe, ChildProcess::Stream::Pipe, {}};

class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/psusim-program-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Starts psusim and reads the slave path it prints.
    void Launch(const std::vector<std::string> &arguments)
    {
        ASSERT_TRUE(process.Start(PSUSIM_PROGRAM, arguments, kPiped));
        const std::optional<std::string> line = process.ReadStdoutLine(kDeadline);
        ASSERT_TRUE(line.has_value()) << "no slave path printed";
        slavePath = *line;
        // rfind with start position 0 can only match at the front, which makes this a starts-with
        // test.
        ASSERT_EQ(slavePath.rfind("/dev/pts/", 0), 0u) << slavePath;
    }

    std::filesystem::path folder;
    ChildProcess process;
    std::string slavePath;
};

TEST_F(Program, PrintsTheSlaveAnswersAndEndsCleanlyOnSigterm)
{
    // The dev folder does not exist yet, so the program has to create missing parents of the link.
    const std::filesystem::path link = folder / "dev" / "psu";
    Launch({"--link", link.string()});
    ASSERT_EQ(std::filesystem::read_symlink(link).string(), slavePath);
    PtyClient client;
    ASSERT_TRUE(client.Open(link.string()));
    ASSERT_TRUE(client.Write("*IDN?\r\n"));
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    process.Signal(SIGTERM);
    EXPECT_EQ(process.WaitForExit(kDeadline), 0);
    // symlink_status does not follow the link. A plain exists(link) would also be false for a
    // leftover link whose slave is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(client.WaitForHangUp(kDeadline));
}

TEST_F(Program, EndsCleanlyOnSigint)
{
    Launch({});
    process.Signal(SIGINT);
    EXPECT_EQ(process.WaitForExit(kDeadline), 0);
}

TEST_F(Program, FaultOptionsTakeEffect)
{
    Launch({"--short-status", "--drop", "1"});
    PtyClient client;
    ASSERT_TRUE(client.Open(slavePath));
    // The reply to VSET1? is number 1 and is dropped, so only the shortened status may arrive.
    ASSERT_TRUE(client.Write("VSET1?\r\nSTATUS?\r\n"));
    ASSERT_TRUE(client.ReadUntilEndsWith("TRK\n\r", kDeadline));
    EXPECT_EQ(client.Received(), "TRK\n\r");
}

TEST_F(Program, ExitsAfterItsHangUpUnlessToldToStay)
{
    Launch({"--hangup-after", "1"});
    PtyClient client;
    ASSERT_TRUE(client.Open(slavePath));
    ASSERT_TRUE(client.Write("VSET1?\r\n"));
    EXPECT_TRUE(client.WaitForHangUp(kDeadline));
    EXPECT_EQ(client.Received(), "0.000\n\r");
    EXPECT_EQ(process.WaitForExit(kDeadline), 0);
}

TEST_F(Program, StaysAfterAHangUpWhenAsked)
{
    Launch({"--stay"});
    ASSERT_TRUE(process.WriteStdin("hangup\n"));
    ASSERT_TRUE(process.WaitForStderr("ok", kDeadline));
    PtyClient client;
    // The hang-up has already been carried out, so opening the slave may fail; only a successful
    // open has a hang-up to observe.
    if (client.Open(slavePath)) {
        EXPECT_TRUE(client.WaitForHangUp(kDeadline));
    }
    // Still running: the console answers.
    ASSERT_TRUE(process.WriteStdin("state\n"));
    EXPECT_TRUE(process.WaitForStderr("TRK:0,1 OUT=0", kDeadline));
    process.Signal(SIGTERM);
    EXPECT_EQ(process.WaitForExit(kDeadline), 0);
}

TEST_F(Program, ConsoleOnStdinSwitchesFaults)
{
    Launch({});
    PtyClient client;
    ASSERT_TRUE(client.Open(slavePath));
    ASSERT_TRUE(process.WriteStdin("bad-status-output on\n"));
    // Without this wait the query could overtake the command, as the two travel by different
    // channels.
    ASSERT_TRUE(process.WaitForStderr("ok", kDeadline));
    ASSERT_TRUE(client.Write("STATUS?\r\n"));
    ASSERT_TRUE(client.ReadUntilEndsWith("\n\r", kDeadline));
    EXPECT_EQ(client.Received(), "TRK:0,1 OUT=x\n\r");
}

TEST_F(Program, ConsoleDiscardsTheRestOfAnOverLongLine)
{
    Launch({});
    PtyClient client;
    ASSERT_TRUE(client.Open(slavePath));
    // Blanks, then a command: wherever the reader cut the line, its tail would read as one.
    ASSERT_TRUE(process.WriteStdin(std::string(6000, ' ') + "bad-status-output on\n"));
    ASSERT_TRUE(process.WriteStdin("state\n"));
    // Console lines are read in order, so this answer shows that the long line before it has been
    // dealt with. Only then does OUT=0 in the status reply prove that its tail was not run as a
    // command.
    ASSERT_TRUE(process.WaitForStderr("TRK:0,1 OUT=0", kDeadline));
    ASSERT_TRUE(client.Write("STATUS?\r\n"));
    ASSERT_TRUE(client.ReadUntilEndsWith("\n\r", kDeadline));
    EXPECT_EQ(client.Received(), "TRK:0,1 OUT=0\n\r");
}

TEST_F(Program, KeepsRunningWhenStdinEnds)
{
    Launch({});
    // The end of stdin must close only the console, not the simulator.
    process.CloseStdin();
    PtyClient client;
    ASSERT_TRUE(client.Open(slavePath));
    ASSERT_TRUE(client.Write("*IDN?\r\n"));
    EXPECT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
}

TEST_F(Program, VerboseLogsLinesAndReplies)
{
    Launch({"--verbose"});
    PtyClient client;
    ASSERT_TRUE(client.Open(slavePath));
    ASSERT_TRUE(client.Write("VSET2?\r\n"));
    EXPECT_TRUE(process.WaitForStderr("<- VSET2?", kDeadline));
    // The log spells the terminators out as backslash letters, hence the doubled backslashes.
    EXPECT_TRUE(process.WaitForStderr("-> 0.000\\n\\r", kDeadline));
}

TEST_F(Program, VersionPrintsTheProjectsVersion)
{
    ASSERT_TRUE(process.Start(PSUSIM_PROGRAM, {"--version"}, kPiped));
    // The pieces join at compile time, so PSU_VERSION has to be a string literal.
    EXPECT_EQ(process.ReadStdoutToEnd(kDeadline), "psusim " PSU_VERSION "\n");
    EXPECT_EQ(process.WaitForExit(kDeadline), 0);
}

TEST_F(Program, HelpPrintsUsageAndBadArgumentsFail)
{
    ASSERT_TRUE(process.Start(PSUSIM_PROGRAM, {"--help"}, kPiped));
    EXPECT_NE(process.ReadStdoutToEnd(kDeadline).find("usage: psusim"), std::string::npos);
    EXPECT_EQ(process.WaitForExit(kDeadline), 0);

    ChildProcess bad;
    ASSERT_TRUE(bad.Start(PSUSIM_PROGRAM, {"--drop", "zero"}, kPiped));
    // The message must name the rejected value, and the exit code 2 sets a usage error apart from
    // a clean end.
    EXPECT_TRUE(bad.WaitForStderr("zero", kDeadline));
    EXPECT_EQ(bad.WaitForExit(kDeadline), 2);
}

} // namespace
} // namespace psusim::testing
