// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace psusim::testing {
namespace {

using namespace std::chrono_literals;

// Checks what a client on the pty receives while faults are switched on in a running simulator. A
// table covers the faults whose effect shows in the bytes alone; the tests after it look at
// numbering, timing, injected bytes, hang-ups and use from two threads. Most send queries through
// the fixture, wait for a known ending and compare everything received. Where bytes do not tell
// enough, the simulator's own record of sent replies gives the kind, number and split flag. The
// identity reply serves as an end marker, since the faults used here leave its text unchanged.
constexpr const char *kIdentityReply = "PSUSIM,DUAL-30V,V1.0\n\r";

// Each row sets faults, sends its queries, lifts every fault and sends "*IDN?". Replies keep
// their order, so the bytes before the identity reply are everything the faults let through.
struct FaultCase
{
    const char *name;
    // A lambda without captures converts to this plain function pointer, so the rows cannot
    // capture anything.
    void (*set)(Faults &);
    // Copying a row copies only the view of this list, not its strings. The copies made by
    // ValuesIn stay valid because kFaultCases, and the arrays behind its lists, live for the whole
    // program.
    std::initializer_list<std::string> queries;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; otherwise it would
// dump the bytes of the struct.
void PrintTo(const FaultCase &row, std::ostream *out)
{
    *out << row.name;
}

// The fixture is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SimulatorFaults : public SimulatorFixture, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(SimulatorFaults, LetThroughExactlyWhatTheFaultSays)
{
    const FaultCase &row = GetParam();
    // Gives the settings values that differ from one another (12.000, 1.500, 3.000, 0.250), so the
    // output shows which reply was lost or repeated.
    UseDistinctState();
    Faults faults;
    row.set(faults);
    simulator->SetFaults(faults);
    Send(row.queries);
    // Lifting the faults must not bring back replies that were already suppressed, nor let the
    // marker below be suppressed too.
    simulator->SetFaults({});
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline)) << client.Received();
    EXPECT_EQ(client.Received(), row.expected + kIdentityReply);
}

// Reply numbers start at 1. Rows that damage the status reply may add another query to show that
// other replies stay whole. The split row checks only that no byte is lost; the pause has its own
// test below.
const FaultCase kFaultCases[] = {
    {"NoFault", [](Faults &) {}, {"VSET1?", "ISET1?"}, "12.000\n\r1.500\n\r"},
    {"Silent", [](Faults &f) { f.silent = true; }, {"VSET1?", "STATUS?"}, ""},
    {"SilentAfterTwo",
     [](Faults &f) { f.silentAfter = 2; },
     {"VSET1?", "ISET1?", "VSET2?"},
     "12.000\n\r1.500\n\r"},
    {"SilentAfterZeroIsSilentAtOnce", [](Faults &f) { f.silentAfter = 0; }, {"VSET1?"}, ""},
    {"DropSecond",
     [](Faults &f) { f.dropReplies = {2}; },
     {"VSET1?", "ISET1?", "VSET2?"},
     "12.000\n\r3.000\n\r"},
    {"DropFirstAndThird",
     [](Faults &f) {
         // The numbers are out of order, yet both must count: replies 1 and 3 go and only 1.500 is
         // left.
         f.dropReplies = {3, 1};
     },
     {"VSET1?", "ISET1?", "VSET2?"},
     "1.500\n\r"},
    {"DuplicateSecond",
     [](Faults &f) { f.duplicateReplies = {2}; },
     {"VSET1?", "ISET1?", "VSET2?"},
     "12.000\n\r1.500\n\r1.500\n\r3.000\n\r"},
    {"SplitKeepsTheBytes", [](Faults &f) { f.splitReplies = {1}; }, {"VSET1?"}, "12.000\n\r"},
    {"BadStatusMode",
     [](Faults &f) { f.badStatusMode = true; },
     {"STATUS?", "VSET1?"},
     "TRK:x,? OUT=1\n\r12.000\n\r"},
    {"BadStatusOutput",
     [](Faults &f) { f.badStatusOutput = true; },
     {"STATUS?"},
     "TRK:1,0 OUT=x\n\r"},
    {"BadStatusModeAndOutput",
     [](Faults &f) { f.badStatusMode = f.badStatusOutput = true; },
     {"STATUS?"},
     "TRK:x,? OUT=x\n\r"},
    {"ShortStatus",
     [](Faults &f) { f.shortStatus = true; },
     {"STATUS?", "ISET2?"},
     "TRK\n\r0.250\n\r"},
};

INSTANTIATE_TEST_SUITE_P(Switches, SimulatorFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // row names must keep to them and be unique.
                             return std::string(info.param.name);
                         });

using SimulatorFault = SimulatorFixture;

TEST_F(SimulatorFault, RunTimeNumbersCountFromTheCall)
{
    UseDistinctState();
    Send({"VSET1?", "ISET1?"});
    // Two replies have already gone by, so 1 means the next one, the third since the start. The
    // 3.000 for VSET2? is therefore the reply that goes missing.
    simulator->EditFaults([](Faults &f) { f.dropReplies.push_back(1); });
    Send({"VSET2?", "ISET2?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("0.250\n\r", kDeadline));
    EXPECT_EQ(client.Received(), "12.000\n\r1.500\n\r0.250\n\r");
}

TEST_F(SimulatorFault, CurrentFaultsCountFromNow)
{
    Faults faults;
    faults.silentAfter = 5;
    faults.dropReplies = {2, 4};
    faults.hangUpAfter = 6;
    faults.shortStatus = true;
    simulator->SetFaults(faults);
    // The second reply is dropped but still counts. After two replies 5 becomes 3, 6 becomes 4,
    // and of the drops {2, 4} only the 4 remains, now numbered 2.
    Send({"*IDN?", "*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    const Faults now = simulator->CurrentFaults();
    EXPECT_EQ(now.silentAfter, 3);
    EXPECT_EQ(now.dropReplies, std::vector<int>{2});
    EXPECT_EQ(now.hangUpAfter, 4);
    EXPECT_TRUE(now.shortStatus);
}

// An edit sees the switches numbered from the moment it runs and keeps what it does not change.
TEST_F(SimulatorFault, EditKeepsEarlierSwitchesOnTheirReplies)
{
    UseDistinctState();
    simulator->SetFaults([] {
        Faults f;
        f.dropReplies = {2};
        f.badStatusOutput = true;
        return f;
    }());
    Send({"VSET1?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("12.000\n\r", kDeadline));
    // One reply has passed, so the edit finds the earlier drop as 1 and adds 2 beside it. The next
    // two replies vanish and the status reply, third from here, gets through with its bad output
    // field.
    simulator->EditFaults([](Faults &f) { f.dropReplies.push_back(2); });
    Send({"VSET1?", "ISET1?", "STATUS?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("OUT=x\n\r", kDeadline)) << client.Received();
    EXPECT_EQ(client.Received(), "12.000\n\rTRK:1,0 OUT=x\n\r");
}

TEST_F(SimulatorFault, InjectedBytesGoOutAsTheyAre)
{
    // The explicit length keeps the NUL at the end, which a plain literal would lose.
    const std::string bytes("\x01junk\r\0", 7);
    simulator->InjectBytes(bytes);
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline)) << client.Received();
    EXPECT_EQ(client.Received(), bytes + kIdentityReply);
}

TEST_F(SimulatorFault, NumbersFromOptionsCountFromStart)
{
    SimulatorOptions options;
    options.faults.dropReplies = {1};
    options.faults.duplicateReplies = {3};
    StartWith(options);
    // Setting the state must not use up reply numbers: drop 1 still hits VSET1? and duplicate 3
    // still hits VSET2?.
    UseDistinctState();
    Send({"VSET1?", "ISET1?", "VSET2?", "*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    EXPECT_EQ(client.Received(), std::string("1.500\n\r3.000\n\r3.000\n\r") + kIdentityReply);
}

TEST_F(SimulatorFault, InjectedBytesQueueBehindRepliesAlreadyWaiting)
{
    UseDistinctState();
    // The delay keeps the reply waiting while XY is injected; without it the reply might be gone
    // already and the order would prove nothing.
    simulator->SetDelay(200ms);
    Send({"VSET1?"});
    simulator->InjectBytes("XY");
    ASSERT_TRUE(client.ReadUntilEndsWith("XY", kDeadline));
    EXPECT_EQ(client.Received(), "12.000\n\rXY");
    ASSERT_TRUE(simulator->WaitForSent(2, kDeadline));
    EXPECT_EQ(simulator->SentReplies()[1].kind, SentReply::Kind::Injected);
}

TEST_F(SimulatorFault, SilentCanBeLiftedAgain)
{
    simulator->EditFaults([](Faults &f) { f.silent = true; });
    Send({"*IDN?"});
    // A silenced reply still counts as produced, so it takes number 1. It is not recorded as sent,
    // which is why the first sent entry below carries number 2.
    EXPECT_EQ(simulator->RepliesProduced(), 1u);
    simulator->EditFaults([](Faults &f) { f.silent = false; });
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    EXPECT_EQ(client.Received(), kIdentityReply);
    EXPECT_TRUE(simulator->WaitForSent(1, kDeadline));
    EXPECT_EQ(simulator->SentReplies()[0].number, 2u);
}

TEST_F(SimulatorFault, SplitReplyHasAGapLongerThanABurstTimeout)
{
    UseDistinctState();
    simulator->EditFaults([](Faults &f) { f.splitReplies.push_back(1); });
    Send({"STATUS?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("OUT=1\n\r", kDeadline));
    EXPECT_EQ(client.Received(), "TRK:1,0 OUT=1\n\r");
    // Looks at the pauses inside the reply, as the client saw them; the unsplit test below uses
    // the same 100 ms as an upper limit.
    EXPECT_GT(client.LongestGap(0, client.Received().size()), 100ms);
    ASSERT_TRUE(simulator->WaitForSent(1, kDeadline));
    EXPECT_TRUE(simulator->SentReplies()[0].split);
}

TEST_F(SimulatorFault, SplitEveryReplySplitsEachOne)
{
    UseDistinctState();
    simulator->EditFaults([](Faults &f) { f.splitEveryReply = true; });
    Send({"VSET1?", "VSET2?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("12.000\n\r3.000\n\r", kDeadline));
    // The first reply fills bytes 0 to 7 and the second 8 to 14; LongestGap stops at the bytes
    // received, so 16 is not out of range. The pause between the replies, from byte 7 to 8, falls
    // in neither range and cannot pass for a split.
    EXPECT_GT(client.LongestGap(0, 8), 100ms);
    EXPECT_GT(client.LongestGap(8, 16), 100ms);
}

TEST_F(SimulatorFault, UnsplitReplyHasNoSuchGap)
{
    UseDistinctState();
    Send({"STATUS?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("OUT=1\n\r", kDeadline));
    ASSERT_TRUE(simulator->WaitForSent(1, kDeadline));
    EXPECT_FALSE(simulator->SentReplies()[0].split);
    EXPECT_LT(client.LongestGap(0, client.Received().size()), 100ms);
}

TEST_F(SimulatorFault, DuplicateComesAsASecondBurst)
{
    UseDistinctState();
    simulator->EditFaults([](Faults &f) { f.duplicateReplies.push_back(1); });
    Send({"VSET1?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("12.000\n\r12.000\n\r", kDeadline));
    // Byte 7 ends the original and byte 8 starts the copy, so this is the pause between the two
    // bursts.
    EXPECT_GT(client.ByteTime(8) - client.ByteTime(7), 100ms);
    ASSERT_TRUE(simulator->WaitForSent(2, kDeadline));
    EXPECT_EQ(simulator->SentReplies()[1].kind, SentReply::Kind::Duplicate);
    // The copy keeps the number of the reply it repeats.
    EXPECT_EQ(simulator->SentReplies()[1].number, 1u);
}

TEST_F(SimulatorFault, DelayHoldsBackTheFirstByte)
{
    simulator->SetDelay(300ms);
    // Taken before sending, so the time spent in Send can only lengthen the measured wait and not
    // cause a false failure.
    const auto sentAt = std::chrono::steady_clock::now();
    Send({"VSET1?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("\r", kDeadline));
    EXPECT_GE(client.Chunks().front().at - sentAt, 300ms);
}

TEST_F(SimulatorFault, OversizedBurstComesWithoutPause)
{
    // At 9600 baud and ten bits a byte, 3000 bytes would take about 3.1 s, well clear of the 1500
    // ms limit below.
    const std::size_t size = 3000;
    simulator->SendOversizedBurst(size);
    ASSERT_TRUE(client.ReadAtLeast(size, kDeadline));
    ASSERT_EQ(client.Received().size(), size);
    // The burst repeats the alphabet, so byte 27 is B again; a lost or swapped byte shows at its
    // index.
    for (std::size_t i = 0; i < size; ++i)
        ASSERT_EQ(client.Received()[i], static_cast<char>('A' + i % 26)) << i;
    ASSERT_TRUE(simulator->WaitForSent(1, kDeadline));
    const SentReply burst = simulator->SentReplies()[0];
    EXPECT_EQ(burst.kind, SentReply::Kind::Burst);
    // At line rate the burst would take over three seconds.
    EXPECT_LT(burst.lastByte - burst.firstByte, 1500ms);
}

TEST_F(SimulatorFault, HangUpLetsThePanelSeeTheDeviceVanish)
{
    simulator->HangUp();
    EXPECT_TRUE(client.WaitForHangUp(kDeadline));
    EXPECT_TRUE(simulator->WaitForHangUp(kDeadline));
}

TEST_F(SimulatorFault, HangUpAfterSendsThoseRepliesFirst)
{
    UseDistinctState();
    simulator->EditFaults([](Faults &f) { f.hangUpAfter = 2; });
    Send({"VSET1?", "ISET1?"});
    // WaitForHangUp collects bytes while it waits, so both replies are in Received() without a
    // separate read.
    ASSERT_TRUE(client.WaitForHangUp(kDeadline));
    EXPECT_EQ(client.Received(), "12.000\n\r1.500\n\r");
    EXPECT_TRUE(simulator->WaitForHangUp(kDeadline));
}

TEST_F(SimulatorFault, HangUpRemovesTheLink)
{
    char pattern[] = "/tmp/psusim-hangup-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string link = std::string(pattern) + "/psu";
    SimulatorOptions options;
    options.linkPath = link;
    StartWith(options);
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    simulator->HangUp();
    ASSERT_TRUE(simulator->WaitForHangUp(kDeadline));
    // The link dangles once the pty is gone, so it is examined without following it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::filesystem::remove_all(pattern);
}

TEST_F(SimulatorFault, SwitchesFlippedFromAnotherThreadWhileQueriesFlow)
{
    std::atomic<bool> done{false};
    std::thread flipper([&] {
        for (int i = 0; !done; ++i) {
            // The index is captured by value, and the periods 2 and 3 run the two switches through
            // all four combinations.
            simulator->EditFaults([i](Faults &f) {
                f.badStatusMode = i % 2 == 0;
                f.splitEveryReply = i % 3 == 0;
            });
            simulator->CurrentFaults();
            simulator->SetDelay(std::chrono::milliseconds(i % 4));
            simulator->SetLoad(1, 5.0 + i % 7);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 20; ++i)
        Send({"STATUS?", "IOUT1?"});
    // The flipper must be stopped and joined before the faults are cleared, or a late edit could
    // switch one on again.
    done = true;
    flipper.join();
    simulator->SetFaults({});
    Send({"*IDN?"});
    // Delays and splits add up over 40 replies, hence the longer deadline.
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, 20 * kDeadline));
    // Twenty rounds of two queries plus the identity query make 41; none may be lost or counted
    // twice.
    EXPECT_EQ(simulator->RepliesProduced(), 41u);
}

} // namespace
} // namespace psusim::testing
