// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace psusim::testing {
namespace {

using namespace std::chrono_literals;

// Drives a running simulator through its pty, as the panel would, and checks the replies, their
// pacing, the recorded history and the symbolic link. Tests write lines through the client, wait
// for reply bytes, and then compare them with what the simulator recorded. The simulator works
// alongside the test, so a test waits with a deadline for a number of lines or replies before it
// looks at the lists. Set commands are silent, so their effect is read through a later query or
// State(). The identity text differs from the number and status replies, so asking for it last
// gives a sure end mark.
constexpr const char *kIdentityReply = "PSUSIM,DUAL-30V,V1.0\n\r";

using SimulatorLine = SimulatorFixture;

TEST_F(SimulatorLine, QueryGetsItsTextAndTheTwoTerminatorsEndingInCr)
{
    // The reply ends in LF and then CR, so waiting for the CR brings in both terminators before
    // the exact comparison.
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("\r", kDeadline));
    EXPECT_EQ(client.Received(), kIdentityReply);
}

TEST_F(SimulatorLine, RepliesComeInTheOrderOfTheQueries)
{
    // SetState stores channel 2 as given, even in parallel mode, so VSET2? still answers 3.000 and
    // not channel 1's 12.000. That keeps the replies distinct enough to show a swap.
    UseDistinctState();
    Send({"VSET1?", "ISET1?", "VSET2?", "ISET2?", "VOUT1?", "IOUT1?", "STATUS?", "*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    // Parallel mode: channel 2 follows channel 1. 10 ohms at 12 V wants 1.2 A, under 1.5 A.
    EXPECT_EQ(client.Received(), std::string("12.000\n\r1.500\n\r3.000\n\r0.250\n\r"
                                             "12.000\n\r1.200\n\rTRK:1,0 OUT=1\n\r") +
                                     kIdentityReply);
}

TEST_F(SimulatorLine, SetCommandsChangeStateWithoutAReply)
{
    // The query goes last: its reply being the whole of what was received shows that the four set
    // commands before it sent nothing. TRACK1 copies channel 1's voltage to channel 2 but leaves
    // channel 2's current at 0.75 A.
    Send({"VSET1:12.5", "ISET2:0.75", "OUT1", "TRACK1", "VSET1?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("\r", kDeadline));
    EXPECT_EQ(client.Received(), "12.500\n\r");
    const SupplyState state = simulator->State();
    EXPECT_EQ(state.channels[0].millivolts, 12500);
    EXPECT_EQ(state.channels[1].milliamps, 750);
    EXPECT_EQ(state.channels[1].millivolts, 12500); // series tracking
    EXPECT_TRUE(state.outputOn);
    EXPECT_EQ(state.mode, OutputMode::Series);
}

TEST_F(SimulatorLine, LoneCrAndLoneLfEndLinesToo)
{
    // The set command ends in a CR alone and the query in an LF alone. The answer 2.000 shows that
    // both were cut off as lines of their own.
    ASSERT_TRUE(client.Write("VSET1:2\rVSET1?\n"));
    ASSERT_TRUE(client.ReadUntilEndsWith("\r", kDeadline));
    EXPECT_EQ(client.Received(), "2.000\n\r");
}

TEST_F(SimulatorLine, CommandSplitOverWritesIsStillOneLine)
{
    ASSERT_TRUE(client.Write("*ID"));
    ASSERT_TRUE(client.Write("N?\r"));
    // The LF arrives in a write of its own after the CR that already ended the line. It must count
    // as the second half of that terminator, not as an empty second line.
    ASSERT_TRUE(client.Write("\n"));
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    ASSERT_TRUE(simulator->WaitForLines(1, kDeadline));
    EXPECT_EQ(simulator->ReceivedLines(), std::vector<std::string>{"*IDN?"});
}

TEST_F(SimulatorLine, RecordsEveryLineByteForByteWithTimes)
{
    const auto before = std::chrono::steady_clock::now();
    // The length is given because a constructor from a C string would stop at the first zero byte.
    // Eight bytes take in the written zero and the literal's closing one.
    const std::string odd("\x01\xfe odd\0", 8);
    // The lines end in CR LF, LF, CR and CR LF in turn, so the record must hold the text without
    // its terminator whichever form was used.
    ASSERT_TRUE(client.Write("VSET1:1\r\n" + odd + "\nlone\rISET2?\r\n"));
    ASSERT_TRUE(simulator->WaitForLines(4, kDeadline));
    EXPECT_EQ(simulator->ReceivedLines(),
              (std::vector<std::string>{"VSET1:1", odd, "lone", "ISET2?"}));
    EXPECT_EQ(simulator->RefusedLines(), (std::vector<std::string>{odd, "lone"}));
    const std::vector<ReceivedLine> timed = simulator->ReceivedLinesTimed();
    ASSERT_EQ(timed.size(), 4u);
    for (std::size_t i = 0; i < timed.size(); ++i) {
        // Both bounds come from steady_clock, the clock of the recorded times, so a change of the
        // wall clock cannot upset the comparison.
        EXPECT_GE(timed[i].at, before);
        EXPECT_LE(timed[i].at, std::chrono::steady_clock::now());
        if (i > 0) {
            EXPECT_GE(timed[i].at, timed[i - 1].at);
        }
    }
}

TEST_F(SimulatorLine, RecordsEachReplyWithTheTimeOfItsLastByte)
{
    Send({"VSET1?", "*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    // The bytes can reach the client before the reply is entered in the record, so the test waits
    // for the record as well.
    ASSERT_TRUE(simulator->WaitForSent(2, kDeadline));
    const std::vector<SentReply> sent = simulator->SentReplies();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text, "0.000");
    EXPECT_EQ(sent[0].bytes, "0.000\n\r");
    EXPECT_EQ(sent[0].number, 1u);
    EXPECT_EQ(sent[1].number, 2u);
    EXPECT_EQ(sent[1].kind, SentReply::Kind::Reply);
    // Replies must not overlap on the line: the second may start only when the first has sent its
    // last byte.
    EXPECT_LE(sent[0].lastByte, sent[1].firstByte);
    const std::vector<ReceivedLine> lines = simulator->ReceivedLinesTimed();
    // Without options the answer delay is 5 ms, counted from the time the query's line was taken
    // in.
    EXPECT_GE(sent[0].firstByte, lines[0].at + std::chrono::milliseconds(5));
}

TEST_F(SimulatorLine, RepliesGoOutNoFasterThanLineRate)
{
    // 22 bytes at 9600 8N1 take about 22.9 ms; the first byte waits for the 5 ms answer delay.
    const auto sentAt = std::chrono::steady_clock::now();
    // The clock is read before the write, so the measured span can only be longer than the
    // simulator's own delay and sending time.
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    const auto lastArrived = client.Chunks().back().at;
    // The expected time is about 5 + 21.9 ms to the start of the last byte; asking for 25 ms
    // leaves a little slack.
    EXPECT_GE(lastArrived - sentAt, 5ms + 20ms);
    ASSERT_TRUE(simulator->WaitForSent(1, kDeadline));
    const SentReply reply = simulator->SentReplies()[0];
    // From the first to the last of 22 bytes there are 21 steps. At 9600 baud, 10 bits a byte make
    // 1,041,667 ns a step, so about 21.9 ms in all.
    EXPECT_GE(reply.lastByte - reply.firstByte, 21 * std::chrono::nanoseconds(1'041'667));
}

TEST_F(SimulatorLine, JitterDelaysEachReplyByItsOwnDrawFromTheSeed)
{
    SimulatorOptions options;
    options.answerJitter = 40ms;
    options.jitterSeed = 3;
    // Replaces the simulator that SetUp started, so its records begin empty and reply k + 1
    // belongs to line k.
    StartWith(options);
    // The draws the seed makes, one per reply, as the simulator makes them.
    std::mt19937 random(3);
    std::vector<long long> draws;
    for (int k = 0; k < 8; ++k)
        draws.push_back(std::uniform_int_distribution<long long>(0, 40)(random));
    // Makes sure the seed gives at least one long delay. With small draws alone, ordinary
    // scheduling lag could hide missing jitter.
    ASSERT_GE(*std::max_element(draws.begin(), draws.end()), 20);
    for (int k = 0; k < 8; ++k) {
        Send({"VSET1?"});
        // Each reply is finished before the next query goes out. Otherwise a reply could be late
        // just from queueing behind the one before, and its own draw would not be tested.
        ASSERT_TRUE(simulator->WaitForSent(static_cast<size_t>(k) + 1, kDeadline));
    }
    const std::vector<SentReply> sent = simulator->SentReplies();
    const std::vector<ReceivedLine> lines = simulator->ReceivedLinesTimed();
    ASSERT_EQ(sent.size(), 8u);
    for (size_t k = 0; k < sent.size(); ++k) {
        EXPECT_EQ(sent[k].number, k + 1);
        // Only a lower bound is checked, since a busy machine can delay a reply but must not make
        // it early. A draw of 20 asks for at least 25 ms.
        EXPECT_GE(sent[k].firstByte, lines[k].at + 5ms + std::chrono::milliseconds(draws[k]))
            << "reply " << k + 1;
    }
}

TEST_F(SimulatorLine, PanelClosingItsEndIsNoHangUp)
{
    Send({"VSET1:4"});
    // With the client closed, the setpoint must survive until the reopen: 4.000 comes from the
    // same simulator, not from a fresh one.
    client.Close();
    ASSERT_TRUE(client.Open(simulator->SlavePath()));
    Send({"VSET1?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("\r", kDeadline));
    EXPECT_EQ(client.Received(), "4.000\n\r");
    EXPECT_FALSE(simulator->HungUp());
}

TEST_F(SimulatorLine, GarbageWithoutTerminatorsDoesNotStopTheSupply)
{
    std::string garbage;
    for (int i = 0; i < 20000; ++i) {
        // As 37 is odd, the products run through all 256 byte values before they repeat, starting
        // 11, 48, 85. CR and LF are swapped for x so that the run stays one line.
        const char byte = static_cast<char>((i * 37 + 11) % 256);
        garbage.push_back(byte == '\r' || byte == '\n' ? 'x' : byte);
    }
    ASSERT_TRUE(client.Write(garbage));
    ASSERT_TRUE(client.Write("\r\n*IDN?\r\n"));
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    ASSERT_TRUE(simulator->WaitForLines(2, kDeadline));
    EXPECT_EQ(simulator->ReceivedLines()[0].size(), LineAssembler::kMaxLineLength);
    EXPECT_EQ(simulator->ReceivedLines()[1], "*IDN?");
}

TEST_F(SimulatorLine, LoadSetAtRunTimeShowsInMeasurements)
{
    Send({"VSET1:10", "ISET1:5", "OUT1"});
    // 10 V over 4 ohms gives 2.5 A, under the 5 A limit. The default 10 ohms would read 1.000, so
    // the reply shows that the new load is in use.
    ASSERT_TRUE(simulator->SetLoad(1, 4.0));
    Send({"IOUT1?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("\r", kDeadline));
    EXPECT_EQ(client.Received(), "2.500\n\r");
}

TEST_F(SimulatorLine, StopReturnsWhileThePanelReadsNothing)
{
    // More than the pty holds, so the writer is stuck waiting for room when Stop comes.
    simulator->SendOversizedBurst(200000);
    // Send waits until the line is taken in, so this also needs reading to go on while the output
    // is blocked.
    Send({"*IDN?"});
    simulator->Stop();
    // Stopping is not a hang-up, so the flag must stay false even with output left unsent.
    EXPECT_FALSE(simulator->HungUp());
}

TEST(SimulatorOptionsAtStart, LoadsAndDelayFromOptions)
{
    SimulatorOptions options;
    options.loadOhms = {2.0, 5.0};
    options.answerDelay = 250ms;
    Simulator simulator(options);
    ASSERT_TRUE(simulator.Start());
    SupplyState state;
    // 4 V with a 5 A limit, so neither load reaches the limit: 4 / 2 is 2.000 A and 4 / 5 is 0.800
    // A.
    state.channels[0] = {4000, 5000};
    state.channels[1] = {4000, 5000};
    state.outputOn = true;
    simulator.SetState(state);
    PtyClient client;
    ASSERT_TRUE(client.Open(simulator.SlavePath()));
    const auto sentAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Write("IOUT1?\r\nIOUT2?\r\n"));
    ASSERT_TRUE(client.ReadUntilEndsWith("0.800\n\r", kDeadline));
    EXPECT_EQ(client.Received(), "2.000\n\r0.800\n\r");
    // The first chunk is measured, since the delay comes before the first byte of the first reply.
    EXPECT_GE(client.Chunks().front().at - sentAt, 250ms);
}

TEST_F(SimulatorLine, HistoryLimitKeepsTheNewestWhileWaitsCountAll)
{
    SimulatorOptions options;
    options.historyLimit = 2;
    StartWith(options);
    // A single Send works here because it counts up from the list's size, which is 0 on a fresh
    // simulator. After that the list stays at 2 while the count goes on.
    Send({"VSET1:1", "VSET1:2", "bogus1", "bogus2", "bogus3", "VSET1?"});
    EXPECT_TRUE(simulator->WaitForLines(6, kDeadline));
    EXPECT_EQ(simulator->ReceivedLines(), (std::vector<std::string>{"bogus3", "VSET1?"}));
    // Refused lines have a limit of their own: bogus2 is still kept here although it has left the
    // list of received lines.
    EXPECT_EQ(simulator->RefusedLines(), (std::vector<std::string>{"bogus2", "bogus3"}));
    EXPECT_TRUE(simulator->WaitForSent(1, kDeadline));
}

TEST_F(SimulatorLine, ZeroByteTimeSendsUnpaced)
{
    SimulatorOptions options;
    // Zero turns pacing off; it must not stall the writer or lose the reply.
    options.byteTime = std::chrono::nanoseconds(0);
    StartWith(options);
    Send({"*IDN?"});
    EXPECT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
}

TEST(SimulatorStart, StartsOnlyOnce)
{
    Simulator simulator;
    ASSERT_TRUE(simulator.Start());
    std::string error;
    // The second call must fail with a reason while the first start is still in force.
    EXPECT_FALSE(simulator.Start(&error));
    EXPECT_FALSE(error.empty());
}

TEST(SimulatorStart, HangUpBeforeStartIsIgnored)
{
    Simulator simulator;
    // The call must leave nothing behind that a later Start would act on, so the query is answered
    // as usual.
    simulator.HangUp();
    ASSERT_TRUE(simulator.Start());
    PtyClient client;
    ASSERT_TRUE(client.Open(simulator.SlavePath()));
    ASSERT_TRUE(client.Write("*IDN?\r\n"));
    EXPECT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    EXPECT_FALSE(simulator.HungUp());
}

TEST(SimulatorStart, HangUpAfterZeroInOptionsHangsUpAtOnce)
{
    SimulatorOptions options;
    // Zero is a real count, not a way to say none: the hang-up comes with no client open and no
    // line sent.
    options.faults.hangUpAfter = 0;
    Simulator simulator(options);
    ASSERT_TRUE(simulator.Start());
    EXPECT_TRUE(simulator.WaitForHangUp(kDeadline));
}

// Gives each test a fresh folder for its link, so runs side by side cannot meet on the same path.
// A simulator local to a test body is gone before TearDown removes the folder.
class SimulatorLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/psusim-link-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    // remove_all deletes a symbolic link itself and does not follow it, so a link to a pty is no
    // danger to the device.
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

TEST_F(SimulatorLink, CreatesParentsAndPointsAtTheSlaveUntilStop)
{
    SimulatorOptions options;
    // Neither a nor b exists yet, so Start has to make both before it can place the link.
    const std::filesystem::path link = folder / "a" / "b" / "psu";
    options.linkPath = link.string();
    Simulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), simulator.SlavePath());
    PtyClient client;
    ASSERT_TRUE(client.Open(link.string()));
    ASSERT_TRUE(client.Write("*IDN?\r\n"));
    EXPECT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    simulator.Stop();
    // symlink_status looks at the link itself. A plain exists() follows it and would also say
    // false for a link left dangling after the pty has gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(SimulatorLink, ReplacesAnExistingLink)
{
    const std::filesystem::path link = folder / "psu";
    // The old target does not exist, so the link must be noticed and replaced even though
    // following it fails.
    std::filesystem::create_symlink("/nonexistent/old", link);
    SimulatorOptions options;
    options.linkPath = link.string();
    Simulator simulator(options);
    ASSERT_TRUE(simulator.Start());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), simulator.SlavePath());
}

TEST_F(SimulatorLink, RefusesToReplaceAFile)
{
    const std::filesystem::path file = folder / "psu";
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // Start looks at the path.
    std::ofstream(file) << "keep me";
    SimulatorOptions options;
    options.linkPath = file.string();
    Simulator simulator(options);
    std::string error;
    EXPECT_FALSE(simulator.Start(&error));
    EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

} // namespace
TEST_F(SimulatorLine, AFloodOfQueriesQueuesABoundedNumberOfRepliesAndDropsTheRest)
{
    // 2000 queries at once, far faster than the line carries the answers.
    std::string flood;
    for (int i = 0; i < 2000; ++i)
        flood += "VSET1?\r\n";
    const std::size_t before = simulator->ReceivedLines().size();
    ASSERT_TRUE(client.Write(flood));
    ASSERT_TRUE(simulator->WaitForLines(before + 2000, kDeadline));
    EXPECT_LE(simulator->QueuedReplies(), Simulator::kMaxQueuedReplies);
    // A query is answered, still queued or dropped. The 200 allows for replies sent while the
    // flood is being read: at 7 bytes, about 7.3 ms each, that is roughly 1.5 s of sending.
    EXPECT_GE(simulator->RepliesDropped(), 2000u - Simulator::kMaxQueuedReplies - 200);
    // The replies kept still go out whole.
    ASSERT_TRUE(client.ReadUntilEndsWith("0.000\n\r", kDeadline));
}

} // namespace psusim::testing
