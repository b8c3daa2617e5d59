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

constexpr const char *kIdentityReply = "PSUSIM,DUAL-30V,V1.0\n\r";

// Each row sets a fault, sends its queries, lifts every fault and sends "*IDN?". Replies keep
// their order, so the bytes before the identity reply are everything the fault let through.
struct FaultCase
{
    const char *name;
    std::function<void(Simulator &)> fault;
    std::initializer_list<std::string> queries;
    std::string expected;
};

void PrintTo(const FaultCase &row, std::ostream *out)
{
    *out << row.name;
}

class SimulatorFaults : public SimulatorFixture, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(SimulatorFaults, LetThroughExactlyWhatTheFaultSays)
{
    const FaultCase &row = GetParam();
    UseDistinctState();
    row.fault(*simulator);
    Send(row.queries);
    simulator->ClearFaults();
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline)) << client.Received();
    EXPECT_EQ(client.Received(), row.expected + kIdentityReply);
}

const FaultCase kFaultCases[] = {
    {"NoFault", [](Simulator &) {}, {"VSET1?", "ISET1?"}, "12.000\n\r1.500\n\r"},
    {"Silent", [](Simulator &s) { s.SetSilent(true); }, {"VSET1?", "STATUS?"}, ""},
    {"SilentAfterTwo",
     [](Simulator &s) { s.SilentAfter(2); },
     {"VSET1?", "ISET1?", "VSET2?"},
     "12.000\n\r1.500\n\r"},
    {"SilentAfterZeroIsSilentAtOnce", [](Simulator &s) { s.SilentAfter(0); }, {"VSET1?"}, ""},
    {"DropSecond",
     [](Simulator &s) { s.DropReply(2); },
     {"VSET1?", "ISET1?", "VSET2?"},
     "12.000\n\r3.000\n\r"},
    {"DropFirstAndThird",
     [](Simulator &s) { s.DropReply(1), s.DropReply(3); },
     {"VSET1?", "ISET1?", "VSET2?"},
     "1.500\n\r"},
    {"DuplicateSecond",
     [](Simulator &s) { s.DuplicateReply(2); },
     {"VSET1?", "ISET1?", "VSET2?"},
     "12.000\n\r1.500\n\r1.500\n\r3.000\n\r"},
    {"SplitKeepsTheBytes", [](Simulator &s) { s.SplitReply(1); }, {"VSET1?"}, "12.000\n\r"},
    {"BadStatusMode",
     [](Simulator &s) { s.BadStatusMode(true); },
     {"STATUS?", "VSET1?"},
     "TRK:x,? OUT=1\n\r12.000\n\r"},
    {"BadStatusOutput",
     [](Simulator &s) { s.BadStatusOutput(true); },
     {"STATUS?"},
     "TRK:1,0 OUT=x\n\r"},
    {"BadStatusModeAndOutput",
     [](Simulator &s) { s.BadStatusMode(true), s.BadStatusOutput(true); },
     {"STATUS?"},
     "TRK:x,? OUT=x\n\r"},
    {"ShortStatus",
     [](Simulator &s) { s.ShortStatus(true); },
     {"STATUS?", "ISET2?"},
     "TRK\n\r0.250\n\r"},
    {"InjectNow",
     [](Simulator &s) { s.InjectBytes(std::string("\x01junk\r\0", 7)); },
     {},
     std::string("\x01junk\r\0", 7)},
};

INSTANTIATE_TEST_SUITE_P(Switches, SimulatorFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase> &info) {
                             return std::string(info.param.name);
                         });

using SimulatorFault = SimulatorFixture;

TEST_F(SimulatorFault, RunTimeNumbersCountFromTheCall)
{
    UseDistinctState();
    Send({"VSET1?", "ISET1?"});
    simulator->DropReply(1);
    Send({"VSET2?", "ISET2?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("0.250\n\r", kDeadline));
    EXPECT_EQ(client.Received(), "12.000\n\r1.500\n\r0.250\n\r");
}

TEST_F(SimulatorFault, NumbersFromOptionsCountFromStart)
{
    SimulatorOptions options;
    options.faults.dropReplies = {1};
    options.faults.duplicateReplies = {3};
    StartWith(options);
    UseDistinctState();
    Send({"VSET1?", "ISET1?", "VSET2?", "*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    EXPECT_EQ(client.Received(), std::string("1.500\n\r3.000\n\r3.000\n\r") + kIdentityReply);
}

TEST_F(SimulatorFault, InjectedBytesQueueBehindRepliesAlreadyWaiting)
{
    UseDistinctState();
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
    simulator->SetSilent(true);
    Send({"*IDN?"});
    EXPECT_EQ(simulator->RepliesProduced(), 1u);
    simulator->SetSilent(false);
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, kDeadline));
    EXPECT_EQ(client.Received(), kIdentityReply);
    EXPECT_TRUE(simulator->WaitForSent(1, kDeadline));
    EXPECT_EQ(simulator->SentReplies()[0].number, 2u);
}

TEST_F(SimulatorFault, SplitReplyHasAGapLongerThanABurstTimeout)
{
    UseDistinctState();
    simulator->SplitReply(1);
    Send({"STATUS?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("OUT=1\n\r", kDeadline));
    EXPECT_EQ(client.Received(), "TRK:1,0 OUT=1\n\r");
    EXPECT_GT(client.LongestGap(0, client.Received().size()), 100ms);
    ASSERT_TRUE(simulator->WaitForSent(1, kDeadline));
    EXPECT_TRUE(simulator->SentReplies()[0].split);
}

TEST_F(SimulatorFault, SplitEveryReplySplitsEachOne)
{
    UseDistinctState();
    simulator->SplitEveryReply(true);
    Send({"VSET1?", "VSET2?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("12.000\n\r3.000\n\r", kDeadline));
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
    simulator->DuplicateReply(1);
    Send({"VSET1?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("12.000\n\r12.000\n\r", kDeadline));
    EXPECT_GT(client.ByteTime(8) - client.ByteTime(7), 100ms);
    ASSERT_TRUE(simulator->WaitForSent(2, kDeadline));
    EXPECT_EQ(simulator->SentReplies()[1].kind, SentReply::Kind::Duplicate);
    EXPECT_EQ(simulator->SentReplies()[1].number, 1u);
}

TEST_F(SimulatorFault, DelayHoldsBackTheFirstByte)
{
    simulator->SetDelay(300ms);
    const auto sentAt = std::chrono::steady_clock::now();
    Send({"VSET1?"});
    ASSERT_TRUE(client.ReadUntilEndsWith("\r", kDeadline));
    EXPECT_GE(client.Chunks().front().at - sentAt, 300ms);
}

TEST_F(SimulatorFault, OversizedBurstComesWithoutPause)
{
    const std::size_t size = 3000;
    simulator->SendOversizedBurst(size);
    ASSERT_TRUE(client.ReadAtLeast(size, kDeadline));
    ASSERT_EQ(client.Received().size(), size);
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
    simulator->HangUpAfter(2);
    Send({"VSET1?", "ISET1?"});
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
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::filesystem::remove_all(pattern);
}

TEST_F(SimulatorFault, SwitchesFlippedFromAnotherThreadWhileQueriesFlow)
{
    std::atomic<bool> done{false};
    std::thread flipper([&] {
        for (int i = 0; !done; ++i) {
            simulator->BadStatusMode(i % 2 == 0);
            simulator->SplitEveryReply(i % 3 == 0);
            simulator->SetDelay(std::chrono::milliseconds(i % 4));
            simulator->SetLoad(1, 5.0 + i % 7);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 20; ++i)
        Send({"STATUS?", "IOUT1?"});
    done = true;
    flipper.join();
    simulator->ClearFaults();
    Send({"*IDN?"});
    ASSERT_TRUE(client.ReadUntilEndsWith(kIdentityReply, 20 * kDeadline));
    EXPECT_EQ(simulator->RepliesProduced(), 41u);
}

} // namespace
} // namespace psusim::testing
