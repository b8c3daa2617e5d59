// SPDX-License-Identifier: GPL-3.0-or-later
// Samples from the poll cycle's replies as the router routes them: what a full cycle yields,
// what a reply that is no number leaves missing, and that a cycle cut short yields nothing but
// a word to the missed-cycle watch.

#include "tests/control/ControlFixture.h"

#include "control/SampleAssembly.h"

#include <optional>
#include <vector>

namespace {

using Values = std::array<std::optional<double>, kQuantities>;
constexpr std::nullopt_t kMissing = std::nullopt;

std::string C(const std::string &text)
{
    return ScriptedSupply::Chunk(text);
}
std::string S(const char *code, char output)
{
    return C(ScriptedSupply::Status(code, output));
}

// Control steps between the replies of a script.
const std::string kOutputOff = "<output off>";
const std::string kOutputOn = "<output on>";
const std::string kPollStopped = "<poll stopped>";

void Deliver(const std::string &chunk)
{
    RunHandler(
        [&] { comm1ReceiveData(reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size()); });
}

// Replies in the order of the poll sequence: VOUT1, IOUT1, VOUT2, IOUT2, VSET1, VSET2, ISET1,
// ISET2, STATUS.
std::vector<std::string> Cycle(const std::vector<std::string> &texts, const std::string &status)
{
    std::vector<std::string> chunks;
    for (const std::string &text : texts)
        chunks.push_back(C(text));
    chunks.push_back(status);
    return chunks;
}

const std::vector<std::string> kReadings = {"12.001", "0.500", "4.998", "1.250",
                                            "12.000", "5.000", "1.000", "2.000"};
// The same, in Quantity order (VSET2 and ISET1 swap places).
const Values kValues = {12.001, 0.5, 4.998, 1.25, 12.0, 1.0, 5.0, 2.0};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> pieces)
{
    std::vector<std::string> all;
    for (const auto &piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

std::vector<std::string> With(size_t index, const std::string &text)
{
    std::vector<std::string> texts = kReadings;
    texts[index] = text;
    return texts;
}

Values WithValue(Quantity q, std::optional<double> value)
{
    Values values = kValues;
    values[static_cast<size_t>(q)] = value;
    return values;
}

struct ExpectedSample
{
    Values values;
    std::optional<OutputMode> mode;
    std::optional<bool> output;
};

struct AssemblyRow
{
    const char *name;
    std::vector<std::string> script;
    std::vector<ExpectedSample> samples;
};

const ExpectedSample kFull{kValues, OutputMode::Independent, true};

const AssemblyRow kRows[] = {
    {"fullCycle", Cycle(kReadings, S("01", '1')), {kFull}},
    {"twoCyclesTwoSamples",
     Join({Cycle(kReadings, S("01", '1')), Cycle(With(0, "11.5"), S("01", '1'))}),
     {kFull, {WithValue(Quantity::VOut1, 11.5), OutputMode::Independent, true}}},
    {"nonNumericReadingMissing",
     Cycle(With(1, "ERR"), S("01", '1')),
     {{WithValue(Quantity::IOut1, kMissing), OutputMode::Independent, true}}},
    {"emptyReplyMissing",
     Cycle(With(5, ""), S("01", '1')),
     {{WithValue(Quantity::VSet2, kMissing), OutputMode::Independent, true}}},
    {"overflowingNumberMissing",
     Cycle(With(3, "1e999"), S("01", '1')),
     {{WithValue(Quantity::IOut2, kMissing), OutputMode::Independent, true}}},
    {"zeroIsAValue",
     Cycle(With(2, "0.000"), S("01", '1')),
     {{WithValue(Quantity::VOut2, 0.0), OutputMode::Independent, true}}},
    {"parallelOutputOff", Cycle(kReadings, S("10", '0')), {{kValues, OutputMode::Parallel, false}}},
    {"series", Cycle(kReadings, S("11", '1')), {{kValues, OutputMode::Series, true}}},
    {"undecodableStatusMissing",
     Cycle(kReadings, C("TRK:x,0 OUT=?")),
     {{kValues, kMissing, kMissing}}},
    {"shortStatusLacksTheOutput",
     Cycle(kReadings, C("TRK:1,0")),
     {{kValues, OutputMode::Parallel, kMissing}}},
    {"cutShortByOutputOff",
     Join({{C("12.001"), C("0.500"), C("4.998")},
           {kOutputOff},
           {C("1.250"), C("12.000"), C("5.000"), C("1.000"), C("2.000"), S("01", '0')}}),
     {}},
    {"cutShortByStoppingThePoll",
     Join({{C("12.001"), C("0.500"), C("4.998"), C("1.250"), C("12.000")},
           {kPollStopped},
           {C("5.000"), C("1.000"), C("2.000"), S("01", '1')}}),
     {}},
    {"cutShortThenANewCycle",
     Join({{C("12.001"), C("0.500"), C("4.998")},
           {kOutputOff, kOutputOn},
           Cycle(With(0, "3.300"), S("01", '1'))}),
     {{WithValue(Quantity::VOut1, 3.3), OutputMode::Independent, true}}},
    // The halves of a split reply make one value, the whole reply's.
    {"splitReplyCountsOnceWhole",
     Join(
         {{C("12.001"), "0.5", C("00")},
          {C("4.998"), C("1.250"), C("12.000"), C("5.000"), C("1.000"), C("2.000"), S("01", '1')}}),
     {{WithValue(Quantity::IOut1, 0.5), OutputMode::Independent, true}}},
};

class SampleAssembly : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        ControlState.ModelIndex = 1;
        SetSampleSink([this](const TSample &sample) { samples.push_back(sample); });
    }
    void TearDown() override
    {
        SetSampleSink(nullptr);
        ControlFixture::TearDown();
    }

    void Run(const std::vector<std::string> &script)
    {
        for (const std::string &step : script) {
            if (step == kOutputOff)
                RunHandler([] { SwitchOutputOff(); });
            else if (step == kPollStopped)
                RunHandler([] { StopPolling(); });
            else if (step == kOutputOn)
                RunHandler([] { OutputOn(); });
            else
                Deliver(step);
        }
    }

    // Output on as the panel switches it, without a poll worker querying behind the script.
    static void OutputOn()
    {
        SwitchOutputOn();
        ControlState.PollEnabled = false;
    }

    std::vector<TSample> samples;
};

class Assembly : public SampleAssembly, public ::testing::WithParamInterface<AssemblyRow>
{
};

TEST_P(Assembly, YieldsTheCyclesSamples)
{
    const AssemblyRow &row = GetParam();
    RunHandler([] { OutputOn(); });
    const auto before = std::chrono::steady_clock::now();
    Run(row.script);
    ASSERT_EQ(samples.size(), row.samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const TSample &got = samples[i];
        const ExpectedSample &want = row.samples[i];
        for (size_t q = 0; q < kQuantities; ++q) {
            EXPECT_EQ(got.values[q], want.values[q]) << "quantity " << q;
        }
        EXPECT_EQ(got.mode, want.mode);
        EXPECT_EQ(got.output, want.output);
        EXPECT_GE(got.monotonic, before);
        if (i > 0) {
            EXPECT_GE(got.monotonic, samples[i - 1].monotonic);
        }
    }
    EXPECT_TRUE(panel.exceptionBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, Assembly, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SamplePower, IsVoltageTimesCurrentAndMissingWithEither)
{
    TSample sample;
    sample.values = kValues;
    EXPECT_DOUBLE_EQ(*sample.Power(1), 12.001 * 0.5);
    EXPECT_DOUBLE_EQ(*sample.Power(2), 4.998 * 1.25);
    sample.values[static_cast<size_t>(Quantity::IOut2)] = std::nullopt;
    EXPECT_FALSE(sample.Power(2));
    sample.values[static_cast<size_t>(Quantity::VOut1)] = std::nullopt;
    EXPECT_FALSE(sample.Power(1));
}

// A sink registered in the middle of a cycle gets nothing for that cycle: its first replies
// were never noted.
TEST_F(SampleAssembly, SinkRegisteredMidCycleWaitsForTheNextFullCycle)
{
    SetSampleSink(nullptr);
    RunHandler([] { OutputOn(); });
    const auto full = Cycle(kReadings, S("01", '1'));
    Run({full.begin(), full.begin() + 4});
    SetSampleSink([this](const TSample &sample) { samples.push_back(sample); });
    Run({full.begin() + 4, full.end()});
    EXPECT_TRUE(samples.empty());
    Run(full);
    EXPECT_EQ(samples.size(), 1u);
}

// The watch sees each sample before the sink, the same sample; a watch alone is enough for
// samples to be assembled.
TEST_F(SampleAssembly, WatchSeesTheSampleBeforeTheSink)
{
    std::vector<std::string> calls;
    std::vector<TSample> watched;
    SetSampleWatch([&](const TSample &sample) {
        calls.push_back("watch");
        watched.push_back(sample);
    });
    SetSampleSink([&](const TSample &sample) {
        calls.push_back("sink");
        samples.push_back(sample);
    });
    RunHandler([] { OutputOn(); });
    Run(Cycle(kReadings, S("01", '1')));
    EXPECT_EQ(calls, (std::vector<std::string>{"watch", "sink"}));
    ASSERT_EQ(samples.size(), 1u);
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0].values, samples[0].values);
    EXPECT_EQ(watched[0].values, kValues);
    EXPECT_EQ(watched[0].monotonic, samples[0].monotonic);

    SetSampleSink(nullptr);
    Run(Cycle(kReadings, S("01", '1')));
    EXPECT_EQ(calls.size(), 3u);
    SetSampleWatch(nullptr);
    Run(Cycle(kReadings, S("01", '1')));
    EXPECT_EQ(calls.size(), 3u);
}

// A cycle of this switch-on that ends without a sample is told to the missed-cycle watch, once,
// when it is known: ended by the poll watch, or left unfinished when the next cycle begins. A
// cycle cut short by the output going off, or one that completed, is not.
TEST_F(SampleAssembly, ACycleLeftWithoutASampleIsToldToTheMissedCycleWatch)
{
    int missed = 0;
    SetMissedCycleWatch([&] { ++missed; });
    RunHandler([] { OutputOn(); });
    const auto full = Cycle(kReadings, S("01", '1'));
    Run(full);
    EXPECT_EQ(missed, 0);
    ASSERT_EQ(samples.size(), 1u);

    // The status reply lost: the poll watch ends the cycle.
    Run({full.begin(), full.end() - 1});
    RunHandler([] {
        RestartReplyCount(0);
        EndCycleWithoutSample();
    });
    EXPECT_EQ(missed, 1);
    // The restarted chain stalls again before any reply: the watch's next end is another cycle
    // that read nothing.
    RunHandler([] { EndCycleWithoutSample(); });
    EXPECT_EQ(missed, 2);

    // Restarted without the watch's word: told when the next cycle's first reply comes.
    Run({full.begin(), full.begin() + 4});
    RunHandler([] { RestartReplyCount(0); });
    EXPECT_EQ(missed, 2);
    Run(full);
    EXPECT_EQ(missed, 3);
    EXPECT_EQ(samples.size(), 2u);

    // Cut short by the output going off: none of the rules' business.
    Run({full.begin(), full.begin() + 3});
    Run({kOutputOff, kOutputOn});
    Run(full);
    EXPECT_EQ(missed, 3);
    EXPECT_EQ(samples.size(), 3u);

    // With the output off the watch ends nothing of theirs.
    RunHandler([] { SwitchOutputOff(); });
    RunHandler([] { EndCycleWithoutSample(); });
    EXPECT_EQ(missed, 3);
    SetMissedCycleWatch(nullptr);
}

// Observers see the sample after the watch and the sink, in the order registered; one alone is
// enough for samples to be assembled, and one removed is told no more.
TEST_F(SampleAssembly, ObserversFollowTheSinkInTheirOrder)
{
    std::vector<std::string> calls;
    SetSampleWatch([&](const TSample &) { calls.push_back("watch"); });
    SetSampleSink([&](const TSample &) { calls.push_back("sink"); });
    std::vector<Values> seen;
    const int first = AddSampleObserver([&](const TSample &sample) {
        calls.push_back("first");
        seen.push_back(sample.values);
    });
    const int second = AddSampleObserver([&](const TSample &) { calls.push_back("second"); });
    EXPECT_NE(first, second);
    RunHandler([] { OutputOn(); });
    Run(Cycle(kReadings, S("01", '1')));
    EXPECT_EQ(calls, (std::vector<std::string>{"watch", "sink", "first", "second"}));
    EXPECT_EQ(seen, std::vector<Values>{kValues});

    SetSampleWatch(nullptr);
    SetSampleSink(nullptr);
    RemoveSampleObserver(second);
    calls.clear();
    Run(Cycle(With(0, "11.5"), S("01", '1')));
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_EQ(seen.back(), WithValue(Quantity::VOut1, 11.5));
    RemoveSampleObserver(first);
    Run(Cycle(kReadings, S("01", '1')));
    EXPECT_EQ(seen.size(), 2u);
}

// Each switch-on of the output is told from the one before, with its time.
TEST_F(SampleAssembly, SwitchOnIsCountedAndTimed)
{
    const uint64_t before = ControlState.OutputOnCount;
    const auto at = std::chrono::steady_clock::now();
    RunHandler([] { OutputOn(); });
    EXPECT_EQ(ControlState.OutputOnCount, before + 1);
    EXPECT_GE(ControlState.OutputOnSince, at);
    RunHandler([] { SwitchOutputOff(); });
    EXPECT_EQ(ControlState.OutputOnCount, before + 1);
    ControlState.Reset();
    EXPECT_EQ(ControlState.OutputOnCount, before + 1);
}

} // namespace
