// SPDX-License-Identifier: GPL-3.0-or-later
// Bursts of garbage on the line, in every reply mode: before the first link, during a link,
// while polling, during a recall and with the output switched off. Whatever arrives, a field
// only ever receives a number text, every CR ends one reply, and the panel goes on working:
// polling goes on.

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

    // With nothing else on the line: every CR ended one reply, but for a lone CR that ends no
    // reply's text and terminator, and ReplyText is the last of them less its terminator bytes
    // (unchanged when none came).
    void ExpectCountedAndRouted(size_t firstChunk, uint8_t countBefore,
                                const std::string &textBefore)
    {
        std::string bytes;
        for (size_t i = firstChunk; i < chunks.size(); ++i)
            bytes += chunks[i].bytes;
        uint8_t count = countBefore;
        std::string text = textBefore;
        for (size_t start = 0, end; (end = bytes.find('\r', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = bytes.substr(start, end + 1 - start);
            if (line.size() < 2)
                continue;
            ++count;
            text = line.substr(0, line.size() - 2);
        }
        EXPECT_EQ(ControlState.ReplyCount, count) << ChunkLog();
        EXPECT_EQ(ControlState.ReplyText, text) << ChunkLog();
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
        ExpectCountedAndRouted(0, 0, "");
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
    case Phase::DuringPolling: {
        SupplyForPolling();
        SendAtCount(rmMonitor, 3);
        SwitchOnAndPoll();
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return sent; })) << ChunkLog();
        // Polling goes on: two whole cycles more go out, and their replies are read again.
        const size_t linesAtGarbage = PollLines().size();
        const size_t writesAtGarbage = panel.fieldWrites.size();
        EXPECT_TRUE(SupplyRig::WaitUntil(
            [&] { return PollLines().size() >= linesAtGarbage + 2 * kPollQueries.size(); }, 30000))
            << ChunkLog();
        EXPECT_TRUE(ControlState.OutputOn);
        const std::vector<HistoryPanel::FieldWrite> later(
            panel.fieldWrites.begin() + static_cast<std::ptrdiff_t>(writesAtGarbage),
            panel.fieldWrites.end());
        for (const auto &[field, text] :
             std::vector<std::pair<Field, std::string>>{{Field::Edit1, "7.000"},
                                                        {Field::Edit2, "0.700"},
                                                        {Field::Edit3, "3.000"},
                                                        {Field::Edit4, "0.300"}}) {
            EXPECT_TRUE(std::any_of(later.begin(), later.end(),
                                    [&](const HistoryPanel::FieldWrite &w) {
                                        return w.field == field && w.text == text;
                                    }))
                << "Edit" << static_cast<int>(field) << " was not read again";
        }
        SupplyRig::Handle([] { ToggleOutput(); });
        EXPECT_TRUE(rig->WaitForLine("OUT0"));
        break;
    }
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
        const std::string textBefore = ControlState.ReplyText;
        SendAndReceive();
        ExpectCountedAndRouted(firstChunk, 255, textBefore);
        EXPECT_EQ(panel.fieldWrites.size(), writes) << "nothing is routed with the output off";
        break;
    }
    }
    // Garbage that ends in no CR joins the next reply, which then began before its query went
    // out: it answers no query, and the field of that query's row (ISET1's, in both sequences)
    // is emptied, its value unknown.
    const bool spoilsNextReply = (phase() == Phase::DuringLink || phase() == Phase::DuringRecall) &&
                                 garbage() != Garbage::LoneCr &&
                                 garbage() != Garbage::OversizedBurst;
    EXPECT_TRUE(FieldsOnlyGotNumbers(spoilsNextReply ? std::vector<Field>{Field::Edit6}
                                                     : std::vector<Field>{}))
        << ChunkLog();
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
