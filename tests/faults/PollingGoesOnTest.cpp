// SPDX-License-Identifier: GPL-3.0-or-later
// While the output is on, polling goes on whatever one stray byte does: a byte that joins a
// reply's burst costs at most that reply, a cycle whose last reply never completes is ended and
// a new one started with a word in the status bar, and a field the supply has not confirmed for
// over two cycles is shown as not current (and left out of the samples) until it is again.

#include "control/SampleAssembly.h"
#include "tests/faults/FaultFixture.h"

#include <algorithm>
#include <atomic>
#include <ostream>
#include <thread>

namespace {

// Poll replies in order, as SupplyForPolling makes them, by field Edit1..Edit8.
const std::vector<std::string> kPolledFields = {"7.000", "0.700", "3.000", "0.300",
                                                "7.000", "2.000", "9.000", "0.300"};

// Injects bytes right behind psusim's reply to chosen lines: psusim has queued a line's reply by
// the time it counts the line, so bytes injected then go out straight after the reply and join
// its burst.
class StrayBytes
{
public:
    // line: psusim's running count of received lines, from 1.
    StrayBytes(psusim::Simulator &sim, std::vector<size_t> lines, std::string bytes)
        : thread_([this, &sim, lines, bytes] {
              for (size_t line : lines) {
                  while (!sim.WaitForLines(line, std::chrono::milliseconds(50))) {
                      if (stop_)
                          return;
                  }
                  sim.InjectBytes(bytes);
                  ++injected;
              }
          })
    {
    }
    ~StrayBytes()
    {
        stop_ = true;
        thread_.join();
    }

    std::atomic<size_t> injected{0};

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class PollingGoesOn : public FaultFixture
{
protected:
    void SetUp() override
    {
        StartRig();
        SupplyForPolling();
    }

    // psusim's line number of poll query k (1..9) of cycle (from 0), counting "OUT1" as line 1.
    static size_t PollLine(size_t cycle, size_t k) { return 1 + cycle * kPollQueries.size() + k; }

    bool WaitForCycles(size_t cycles)
    {
        return SupplyRig::WaitUntil(
            [&] { return PollLines().size() >= cycles * kPollQueries.size(); }, 60000);
    }

    // Each field only ever showed the supply's own value for it: no reply landed in another
    // field's row. Readouts may also have been cleared.
    void ExpectOnlyOwnValues()
    {
        for (int f = 1; f <= 8; ++f) {
            for (const std::string &text : panel.WritesTo(static_cast<Field>(f))) {
                if (f <= 4 && text.empty())
                    continue;
                EXPECT_EQ(text, kPolledFields[f - 1]) << "Edit" << f << "\n" << ChunkLog();
            }
        }
    }

    void ExpectFieldsRead()
    {
        for (int f = 1; f <= 8; ++f)
            EXPECT_EQ(panel.FieldText(static_cast<Field>(f)), kPolledFields[f - 1]) << "Edit" << f;
    }
};

struct StrayCase
{
    const char *name;
    size_t after; // the poll query (1..9) of the first cycle whose reply the bytes follow
    std::string bytes;
};

void PrintTo(const StrayCase &row, std::ostream *os)
{
    *os << row.name;
}

class StrayByte : public PollingGoesOn, public ::testing::WithParamInterface<StrayCase>
{
};

TEST_P(StrayByte, JoiningAReplysBurstCostsAtMostOneReplyAndPollingGoesOn)
{
    const StrayCase &row = GetParam();
    StrayBytes stray(rig->sim, {PollLine(0, row.after)}, row.bytes);
    SwitchOnAndPoll();

    ASSERT_TRUE(WaitForCycles(3)) << ChunkLog();
    EXPECT_EQ(stray.injected, 1u);
    // Whole cycles, one after the other: nothing was lost or counted twice.
    EXPECT_EQ(Head(PollLines(), 3 * kPollQueries.size()),
              Joined(Joined(kPollQueries, kPollQueries), kPollQueries));
    ExpectOnlyOwnValues();
    ExpectFieldsRead();
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 0);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_EQ(panel.outputCaption, "ON");
}

INSTANTIATE_TEST_SUITE_P(Bytes, StrayByte,
                         ::testing::Values(StrayCase{"HighByteAfterIOut1", 2, "\xff"},
                                           StrayCase{"LoneCrAfterIOut1", 2, "\r"},
                                           StrayCase{"LetterAfterISet2", 8, "x"},
                                           StrayCase{"HighByteAfterTheStatus", 9, "\xff"}),
                         [](const ::testing::TestParamInfo<StrayCase> &info) {
                             return info.param.name;
                         });

TEST_F(PollingGoesOn, ACycleWhoseLastReplyNeverCompletesIsEndedAndANewOneStarted)
{
    // The status reply of the first cycle comes without its terminators.
    rig->sim.EditFaults([](psusim::Faults &f) { f.dropReplies.push_back(9); });
    StrayBytes stray(rig->sim, {PollLine(0, 9)}, "TRK:0,1 OUT");
    SwitchOnAndPoll();

    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.status[1] == kPollRestartedText; }))
        << ChunkLog();
    ASSERT_TRUE(WaitForCycles(3)) << ChunkLog();
    EXPECT_EQ(Head(PollLines(), 3 * kPollQueries.size()),
              Joined(Joined(kPollQueries, kPollQueries), kPollQueries));
    ExpectOnlyOwnValues();
    ExpectFieldsRead();
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_EQ(panel.outputCaption, "ON");
}

// Whatever ends the chain of cycles while the output is on, the watch restarts it and says so:
// here its queries are held back at the idle gate, the operation code left idle (as the
// Querying window's Cancel leaves it) while the poll runs. The watch used to count that as the
// poll being in someone else's hands, and polling stopped for good without a word.
TEST_F(PollingGoesOn, AChainWhoseQueriesAreHeldBackAtTheIdleGateIsRestartedWithAWord)
{
    SwitchOnAndPoll();
    ASSERT_TRUE(WaitForCycles(1)) << ChunkLog();
    // Mid-cycle, after the reply to IOUT1? of the second cycle.
    const size_t from = Lines().size();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] {
        const auto lines = LinesFrom(from);
        return std::count(lines.begin(), lines.end(), std::string("IOUT1?")) >= 1;
    }));
    SupplyRig::Handle([] { QueryingCancelClick(); });
    const size_t cancelled = Lines().size();

    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.status[1] == kPollRestartedText; }, 30000))
        << ChunkLog();
    // Whole cycles again after the restart, and the output still on.
    ASSERT_TRUE(SupplyRig::WaitUntil(
        [&] {
            const auto lines = LinesFrom(cancelled);
            return std::count(lines.begin(), lines.end(), std::string("STATUS?")) >= 2;
        },
        30000))
        << ChunkLog();
    EXPECT_EQ(panel.outputCaption, "ON");
    EXPECT_FALSE(panel.RanCountdown());
    ExpectOnlyOwnValues();
}

TEST_F(PollingGoesOn, AFieldNotConfirmedForTwoCyclesIsShownNotCurrentAndLeftOutOfTheSamples)
{
    std::vector<TSample> samples;
    SetSampleSink([&](const TSample &sample) { samples.push_back(sample); });
    // VOUT2's reply is spoiled in each of the first four cycles: Edit3 is not refreshed.
    StrayBytes stray(rig->sim, {PollLine(0, 2), PollLine(1, 2), PollLine(2, 2), PollLine(3, 2)},
                     "\xff");
    SwitchOnAndPoll();

    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.stale[3]; }, 30000)) << ChunkLog();
    EXPECT_GT(panel.staleAge[3], kReadingStaleMs / 1000 - 1);
    for (int f = 1; f <= 8; ++f)
        EXPECT_EQ(panel.stale[f], f == 3) << "Edit" << f;
    // The samples of those cycles have no VOUT2 value; every other value is the supply's.
    ASSERT_FALSE(samples.empty());
    for (const TSample &sample : samples) {
        EXPECT_FALSE(sample.Value(Quantity::VOut2).has_value());
        EXPECT_EQ(sample.Value(Quantity::VOut1), 7.0);
        EXPECT_EQ(sample.Value(Quantity::ISet2), 0.3);
    }

    // Once the replies are clean again the field is current again, and so are the samples.
    ASSERT_TRUE(
        SupplyRig::WaitUntil([&] { return stray.injected == 4u && !panel.stale[3]; }, 30000));
    EXPECT_EQ(panel.FieldText(Field::Edit3), "3.000");
    const size_t seen = samples.size();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return samples.size() > seen; }));
    EXPECT_EQ(samples.back().Value(Quantity::VOut2), 3.0);

    SetSampleSink(nullptr);
    EXPECT_FALSE(panel.RanCountdown());
    ExpectOnlyOwnValues();
}

TEST_F(PollingGoesOn, SwitchingOffShowsNoFieldAsNotCurrent)
{
    StrayBytes stray(rig->sim, {PollLine(0, 2), PollLine(1, 2), PollLine(2, 2), PollLine(3, 2)},
                     "\xff");
    SwitchOnAndPoll();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.stale[3]; }, 30000)) << ChunkLog();

    SupplyRig::Handle([] { ToggleOutput(); });
    ASSERT_TRUE(rig->WaitForLine("OUT0"));
    // The setpoints show what the panel knows, the readouts are empty, nothing is greyed.
    EXPECT_TRUE(SupplyRig::WaitUntil([&] { return !panel.stale[3]; }));
    for (int f = 1; f <= 8; ++f)
        EXPECT_FALSE(panel.stale[f]) << "Edit" << f;
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        EXPECT_EQ(panel.FieldText(f), "");
    EXPECT_EQ(panel.FieldText(Field::Edit5), "7.000");
}

} // namespace
