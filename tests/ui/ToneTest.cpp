// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up tone: the synthesised samples, and playing without a sound device.

#include "ui/TonePlayer.h"
#include "ui/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

namespace {

constexpr int kRate = 48000;

TEST(ToneSynthesisTest, CoversTheDurationAtTheSampleRate)
{
    EXPECT_EQ(SynthesizeTone(2600, 100, kRate).size(), 4800u);
    EXPECT_EQ(SynthesizeTone(2600, 100, 44100).size(), 4410u);
}

TEST(ToneSynthesisTest, ZeroCrossingsGiveTheFrequency)
{
    const std::vector<int16_t> samples = SynthesizeTone(2600, 100, kRate);
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    // Two crossings per period, 260 periods in 100 ms.
    EXPECT_NEAR(crossings, 520, 3);
}

TEST(ToneSynthesisTest, PeakIsTheAmplitudeAndNothingClips)
{
    const std::vector<int16_t> samples = SynthesizeTone(2600, 100, kRate, 0.5);
    int peak = 0;
    for (const int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_NEAR(peak, 16384, 200);
    const std::vector<int16_t> full = SynthesizeTone(2600, 100, kRate, 1.0);
    for (const int16_t s : full)
        ASSERT_GT(s, -32768);
}

TEST(ToneSynthesisTest, FadesInAndOut)
{
    const std::vector<int16_t> samples = SynthesizeTone(2600, 100, kRate, 0.5);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples.back(), 0);
    auto peakOf = [&](size_t from, size_t count) {
        int peak = 0;
        for (size_t i = from; i < from + count; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        return peak;
    };
    // The first and last millisecond stay well below the steady part.
    EXPECT_LT(peakOf(0, 48), 16384 / 3);
    EXPECT_LT(peakOf(samples.size() - 48, 48), 16384 / 3);
    EXPECT_GT(peakOf(2400, 48), 16000);
}

struct InvalidToneCase
{
    const char *name;
    int frequency;
    int duration;
    int rate;
    double amplitude;
};

void PrintTo(const InvalidToneCase &row, std::ostream *os)
{
    *os << row.name;
}

class InvalidToneTest : public ::testing::TestWithParam<InvalidToneCase>
{
};

TEST_P(InvalidToneTest, GivesNoSamples)
{
    const InvalidToneCase &row = GetParam();
    EXPECT_TRUE(SynthesizeTone(row.frequency, row.duration, row.rate, row.amplitude).empty());
}

const InvalidToneCase kInvalidTones[] = {
    {"ZeroFrequency", 0, 100, kRate, 0.5},    {"ZeroDuration", 2600, 0, kRate, 0.5},
    {"NegativeRate", 2600, 100, -1, 0.5},     {"AboveHalfTheRate", 30000, 100, kRate, 0.5},
    {"SilentAmplitude", 2600, 100, kRate, 0}, {"AmplitudeAboveOne", 2600, 100, kRate, 1.5},
};

INSTANTIATE_TEST_SUITE_P(Arguments, InvalidToneTest, ::testing::ValuesIn(kInvalidTones),
                         [](const auto &info) { return std::string(info.param.name); });

bool FinishesWithin(const TonePlayer &player, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (player.Playing() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !player.Playing();
}

// Whatever sound device there is or is not, a tone's thread ends by itself, and another tone
// may follow.
TEST(TonePlayerTest, ToneFinishesAndAnotherMayFollow)
{
    TonePlayer player;
    player.Play(2600, 100);
    EXPECT_TRUE(FinishesWithin(player, std::chrono::seconds(10)));
    player.Play(2600, 100);
    EXPECT_TRUE(FinishesWithin(player, std::chrono::seconds(10)));
}

} // namespace
