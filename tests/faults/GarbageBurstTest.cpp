// SPDX-License-Identifier: GPL-3.0-or-later
// Bursts of garbage on the line, in every reply mode: before the first link, during a link,
// while polling, during a recall and with the output switched off. Whatever arrives, a field
// only ever receives a number text, a chunk counts as a reply exactly when it ends in CR, and
// the panel goes on working.

#include "tests/faults/FaultFixture.h"

#include <QTimer>

#include <algorithm>
#include <random>

namespace {

enum class Garbage { RandomBytes, NulBytes, HighBytes, OversizedBurst, LoneCr, LoneLf };
enum class Phase { BeforeLink, DuringLink, DuringPolling, DuringRecall, OutputOff };

const char *NameOf(Garbage garbage)
{
    switch (garbage) {
    case Garbage::RandomBytes: return "RandomBytes";
    case Garbage::NulBytes: return "NulBytes";
    case Garbage::HighBytes: return "HighBytes";
    case Garbage::OversizedBurst: return "OversizedBurst";
    case Garbage::LoneCr: return "LoneCr";
    case Garbage::LoneLf: return "LoneLf";
    }
    return "";
}

const char *NameOf(Phase phase)
{
    switch (phase) {
    case Phase::BeforeLink: return "BeforeTheFirstLink";
    case Phase::DuringLink: return "DuringALink";
    case Phase::DuringPolling: return "WhilePolling";
    case Phase::DuringRecall: return "DuringARecall";
    case Phase::OutputOff: return "WithTheOutputOff";
    }
    return "";
}

// The bytes psusim writes for garbage; the oversized burst is psusim's own 'A'..'Z' run.
std::string BytesOf(Garbage garbage)
{
    switch (garbage) {
    case Garbage::RandomBytes: {
        std::mt19937 generator(20240611);
        std::string bytes(300, '\0');
        for (char &c : bytes)
            c = static_cast<char>(generator() & 0xFF);
        return bytes;
    }
    case Garbage::NulBytes: return std::string(64, '\0');
    case Garbage::HighBytes: {
        std::string bytes;
        for (int c = 0x80; c <= 0xFF; ++c)
            bytes += static_cast<char>(c);
        return bytes;
    }
    case Garbage::OversizedBurst: return std::string(3000, 'A');
    case Garbage::LoneCr: return "\r";
    case Garbage::LoneLf: return "\n";
    }
    return {};
}

using GarbageCase = std::tuple<Garbage, Phase>;

class GarbageBurst : public FaultFixture, public ::testing::WithParamInterface<GarbageCase>
{
protected:
    Garbage garbage() const { return std::get<0>(GetParam()); }
    Phase phase() const { return std::get<1>(GetParam()); }

    void Send()
    {
        sent = true;
        if (garbage() == Garbage::OversizedBurst)
            rig->sim.SendOversizedBurst(3000);
        else
            rig->sim.InjectBytes(BytesOf(garbage()));
    }

    // Sends the garbage once, right after the reply that brings the count of mode to count.
    void SendAtCount(uint8_t mode, uint8_t count)
    {
        QObject::connect(&watch, &QTimer::timeout, [this, mode, count] {
            if (!sent && ControlState.ReplyMode == mode && ControlState.ReplyCount == count)
                Send();
        });
        watch.start(1);
    }

    // Sends the garbage now and serves the queue until all of it has been received.
    void SendAndReceive()
    {
        const size_t before = ReceivedBytes();
        Send();
        const size_t size = BytesOf(garbage()).size();
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return ReceivedBytes() >= before + size; }))
            << ChunkLog();
        SupplyRig::Serve(200);
    }

    size_t ReceivedBytes() const
    {
        size_t n = 0;
        for (const Chunk &chunk : chunks)
            n += chunk.bytes.size();
        return n;
    }

    // With nothing else on the line: every chunk counted exactly when it ended in CR, and left
    // ReplyText as its bytes less the last two.
    void ExpectCountedAndRouted(size_t firstChunk, uint8_t countBefore)
    {
        uint8_t count = countBefore;
        for (size_t i = firstChunk; i < chunks.size(); ++i) {
            const std::string &bytes = chunks[i].bytes;
            if (!bytes.empty() && bytes.back() == '\r')
                ++count;
            const std::string text = bytes.size() >= 2 ? bytes.substr(0, bytes.size() - 2) : "";
            EXPECT_EQ(chunks[i].replyText, text) << "chunk " << i << " of " << bytes.size();
        }
        EXPECT_EQ(ControlState.ReplyCount, count) << ChunkLog();
    }

    // A box the user can see is a conversion error and nothing else.
    void ExpectOnlyConversionBoxes()
    {
        for (const std::string &box : panel.exceptionBoxes)
            EXPECT_NE(box.find("is not a valid"), std::string::npos) << box;
        EXPECT_TRUE(panel.errorBoxes.empty());
        EXPECT_EQ(panel.messagesShown, 0);
    }

    QTimer watch;
    bool sent = false;
};

TEST_P(GarbageBurst, FieldsOnlyEverGetNumbersAndThePanelGoesOn)
{
    StartRig();
    switch (phase()) {
    case Phase::BeforeLink: {
        // The control state starts zero-filled: link mode, count 0.
        SendAndReceive();
        ExpectCountedAndRouted(0, 0);
        if (garbage() == Garbage::OversizedBurst) {
            ASSERT_EQ(chunks.size(), 2u) << ChunkLog();
            EXPECT_EQ(chunks[0].bytes.size(), kRxBufferSize);
            EXPECT_EQ(chunks[1].bytes.size(), 3000 - kRxBufferSize);
        }
        // The link that follows starts its own count and reads the supply as it is.
        SupplyForLink(false);
        const size_t before = Lines().size();
        Link();
        SupplyRig::WaitUntil([&] { return Lines().size() >= before + 11; }, 3000);
        EXPECT_EQ(LinesFrom(before), Joined(kLinkQueries, {"OUT0"}));
        EXPECT_TRUE(FieldGot(Field::Edit5, {"12.345"}));
        EXPECT_TRUE(FieldGot(Field::Edit7, {"6.000"}));
        EXPECT_TRUE(FieldGot(Field::Edit6, {"1.500"}));
        EXPECT_TRUE(FieldGot(Field::Edit8, {"0.250"}));
        EXPECT_TRUE(panel.exceptionBoxes.empty());
        break;
    }
    case Phase::DuringLink:
        SupplyForLink(false);
        SendAtCount(rmLink, 3);
        Link();
        ASSERT_TRUE(sent);
        SupplyRig::Serve(300);
        break;
    case Phase::DuringPolling:
        SupplyForPolling();
        SendAtCount(rmMonitor, 3);
        SwitchOnAndPoll();
        SupplyRig::WaitUntil(
            [&] {
                return PollLines().size() > kPollQueries.size() + 3 || (sent && !PollWorkerAlive());
            },
            10000);
        ASSERT_TRUE(sent);
        SupplyRig::Handle([] { BitBtn4Click(); });
        EXPECT_TRUE(rig->WaitForLine("OUT0"));
        break;
    case Phase::DuringRecall:
        SupplyForLink(false);
        ControlState.OpCode = opIdle;
        SendAtCount(rmRecall, 2);
        Recall("2");
        ASSERT_TRUE(sent);
        // A status decode that failed on garbage leaves the progress window to the user.
        if (panel.queryingVisible)
            SupplyRig::Handle([] { QueryingCancelClick(); });
        EXPECT_TRUE(panel.mainEnabled);
        break;
    case Phase::OutputOff: {
        SupplyRig::Handle([] { SwitchOutputOff(); });
        ASSERT_EQ(ControlState.ReplyMode, rmNone);
        const size_t writes = panel.fieldWrites.size();
        const size_t firstChunk = chunks.size();
        SendAndReceive();
        ExpectCountedAndRouted(firstChunk, 255);
        EXPECT_EQ(panel.fieldWrites.size(), writes) << "nothing is routed with the output off";
        break;
    }
    }
    EXPECT_TRUE(FieldsOnlyGotNumbers()) << ChunkLog();
    ExpectOnlyConversionBoxes();
    EXPECT_FALSE(panel.RanCountdown());
    // Nothing keeps running on its own afterwards.
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));
    const size_t lines = Lines().size();
    SupplyRig::Serve(300);
    EXPECT_EQ(Lines().size(), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, GarbageBurst,
    ::testing::Combine(::testing::Values(Garbage::RandomBytes, Garbage::NulBytes,
                                         Garbage::HighBytes, Garbage::OversizedBurst,
                                         Garbage::LoneCr, Garbage::LoneLf),
                       ::testing::Values(Phase::BeforeLink, Phase::DuringLink, Phase::DuringPolling,
                                         Phase::DuringRecall, Phase::OutputOff)),
    [](const ::testing::TestParamInfo<GarbageCase> &info) {
        return std::string(NameOf(std::get<0>(info.param))) + NameOf(std::get<1>(info.param));
    });

} // namespace
