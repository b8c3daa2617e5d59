// SPDX-License-Identifier: GPL-3.0-or-later
// A minute of garbage at the full line rate: the panel keeps taking and routing every burst
// with its event queue served, and a link afterwards works as on a quiet line.

#include "tests/faults/FaultFixture.h"

#include <QTimer>

#include <atomic>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class LineFlood : public FaultFixture
{
};

TEST_F(LineFlood, MinuteAtLineRateIsRoutedThroughAndALinkStillWorks)
{
    StartRig();
    SupplyForLink(false);
    Link();
    ASSERT_TRUE(rig->WaitForLine("OUT0"));
    ASSERT_EQ(ControlState.ReplyMode, rmNone);
    const size_t chunksBefore = chunks.size();

    // 96 bytes every 100 ms is what 9600 8N1 carries; psusim paces them onto the line.
    constexpr auto kFloodTime = std::chrono::seconds(60);
    constexpr size_t kPiece = 96;
    std::atomic<size_t> injected{0};
    std::atomic<bool> done{false};
    std::thread flood([&] {
        std::mt19937 generator(9600);
        const auto start = Clock::now();
        for (auto next = start; next - start < kFloodTime; next += std::chrono::milliseconds(100)) {
            std::this_thread::sleep_until(next);
            std::string piece(kPiece, '\0');
            for (char &c : piece)
                c = static_cast<char>(generator() & 0xFF);
            rig->sim.InjectBytes(piece);
            injected += kPiece;
        }
        done = true;
    });

    // The UI queue must stay served all along.
    auto lastTick = Clock::now();
    Clock::duration longestGap{};
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start(50);
    const bool finished = SupplyRig::WaitUntil([&] { return done.load(); }, 90000);
    flood.join();
    ASSERT_TRUE(finished);
    auto received = [&] {
        size_t n = 0;
        for (size_t i = chunksBefore; i < chunks.size(); ++i)
            n += chunks[i].bytes.size();
        return n;
    };
    EXPECT_TRUE(SupplyRig::WaitUntil([&] { return received() >= injected; }, 15000))
        << received() << " of " << injected << " bytes routed";
    ticker.stop();

    EXPECT_EQ(received(), injected.load());
    EXPECT_LT(longestGap, std::chrono::seconds(2));
    // Bursts came all through the minute, not in a heap at the end.
    Clock::duration longestSilence{};
    for (size_t i = chunksBefore + 1; i < chunks.size(); ++i)
        longestSilence = std::max(longestSilence, chunks[i].at - chunks[i - 1].at);
    EXPECT_GT(chunks.size() - chunksBefore, 20u);
    EXPECT_LT(longestSilence, std::chrono::seconds(5));
    // The last reply routed is a whole line of the flood: its text, one more byte, then the CR
    // that ended it (replies are framed on CR across bursts).
    std::string routed;
    for (size_t i = chunksBefore; i < chunks.size(); ++i)
        routed += chunks[i].bytes;
    const std::string &text = chunks.back().replyText;
    bool whole = false;
    for (size_t at = routed.find(text); at != std::string::npos && !whole;
         at = routed.find(text, at + 1))
        whole = at + text.size() + 1 < routed.size() && routed[at + text.size() + 1] == '\r';
    EXPECT_TRUE(whole) << "the last reply routed is no line of the flood";
    EXPECT_TRUE(panel.exceptionBoxes.empty());

    // A fresh link reads the supply as it is now.
    psusim::SupplyState state = rig->sim.State();
    state.channels[0] = {3300, 700};
    rig->sim.SetState(state);
    const size_t before = Lines().size();
    Link();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Lines().size() >= before + 11; }, 5000));
    EXPECT_EQ(LinesFrom(before), Joined(kLinkQueries, {"OUT0"}));
    EXPECT_TRUE(FieldGot(Field::Edit5, {"3.300"}));
    EXPECT_TRUE(FieldGot(Field::Edit6, {"0.700"}));
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_EQ(panel.messagesShown, 0);
}

} // namespace
