// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up tone: the synthesised samples, the player handing them to its output, the main
// window sounding it at start, and playing without a sound device.

#include "tests/ui/WindowsFixture.h"
#include "ui/TonePlayer.h"
#include "ui/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr auto kDeadline = std::chrono::seconds(10);

// Sign changes over the buffer, two for each period of the tone. A sample rounded to 0 keeps
// the sign before it, so that the quiet ends of the fades count no crossings of their own.
int ZeroCrossings(const std::vector<int16_t> &samples)
{
    int crossings = 0;
    int sign = 0;
    for (const int16_t s : samples) {
        const int now = (s > 0) - (s < 0);
        if (now != 0 && sign != 0 && now != sign)
            ++crossings;
        if (now != 0)
            sign = now;
    }
    return crossings;
}

double FrequencyOf(const std::vector<int16_t> &samples, int sampleRate)
{
    return ZeroCrossings(samples) / 2.0 * sampleRate / static_cast<double>(samples.size());
}

TEST(ToneSynthesisTest, CoversTheDurationAtTheSampleRate)
{
    EXPECT_EQ(SynthesizeTone(2600, 100, kRate).size(), 4800u);
    EXPECT_EQ(SynthesizeTone(2600, 100, 44100).size(), 4410u);
}

TEST(ToneSynthesisTest, ZeroCrossingsGiveTheFrequency)
{
    // Two crossings per period, 260 periods in 100 ms.
    EXPECT_NEAR(ZeroCrossings(SynthesizeTone(2600, 100, kRate)), 520, 3);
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

// The arguments of SynthesizeTone, for the tables below.
struct ToneCase
{
    const char *name;
    int frequency;
    int duration;
    int rate;
    double amplitude;
};

void PrintTo(const ToneCase &row, std::ostream *os)
{
    *os << row.name;
}

class InvalidToneTest : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P(InvalidToneTest, GivesNoSamples)
{
    const ToneCase &row = GetParam();
    EXPECT_TRUE(SynthesizeTone(row.frequency, row.duration, row.rate, row.amplitude).empty());
}

const ToneCase kInvalidTones[] = {
    {"ZeroFrequency", 0, 100, kRate, 0.5},    {"ZeroDuration", 2600, 0, kRate, 0.5},
    {"NegativeRate", 2600, 100, -1, 0.5},     {"AboveHalfTheRate", 30000, 100, kRate, 0.5},
    {"SilentAmplitude", 2600, 100, kRate, 0}, {"AmplitudeAboveOne", 2600, 100, kRate, 1.5},
};

INSTANTIATE_TEST_SUITE_P(Arguments, InvalidToneTest, ::testing::ValuesIn(kInvalidTones),
                         [](const auto &info) { return std::string(info.param.name); });

class ToneShapeTest : public ::testing::TestWithParam<ToneCase>
{
};

// The tone is the sine asked for, never louder than its amplitude, and moves from one sample to
// the next no further than that sine and its fades do, from silence before to silence after:
// a jump beyond that is a click.
TEST_P(ToneShapeTest, IsTheSineAskedForWithoutAClick)
{
    const ToneCase &row = GetParam();
    const std::vector<int16_t> samples =
        SynthesizeTone(row.frequency, row.duration, row.rate, row.amplitude);
    ASSERT_EQ(samples.size(), static_cast<size_t>(int64_t{row.rate} * row.duration / 1000));
    const double seconds = static_cast<double>(samples.size()) / row.rate;
    // One crossing more or less at either end.
    EXPECT_NEAR(FrequencyOf(samples, row.rate), row.frequency, 1.0 / seconds);

    const double peak = row.amplitude * 32767;
    int loudest = 0;
    for (const int16_t s : samples)
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    EXPECT_LE(loudest, std::lround(peak));
    EXPECT_GE(loudest, 0.8 * peak);

    const double pi = std::acos(-1.0);
    const double fade =
        std::min(samples.size() / 2, static_cast<size_t>(row.rate) * kToneFadeMs / 1000);
    // The sine's largest step, the fade's gain step, and a unit of rounding.
    const double largestStep = peak * (2 * std::sin(pi * row.frequency / row.rate) + 1 / fade) + 1;
    int previous = 0;
    for (size_t i = 0; i <= samples.size(); ++i) {
        const int next = i < samples.size() ? samples[i] : 0;
        ASSERT_LE(std::abs(next - previous), largestStep) << "at sample " << i;
        previous = next;
    }
}

const ToneCase kToneShapes[] = {
    {"StartUpTone", 2600, 100, kRate, 0.5},
    {"FullScaleAtCdRate", 2600, 100, 44100, 1.0},
    {"LowToneAtALowRate", 440, 50, 8000, 0.25},
    {"ShorterThanItsTwoFades", 1000, 6, kRate, 0.5},
    // 27.25 periods: cut off unfaded, it would stop at a peak of its sine.
    {"EndsAtAPeakOfItsSine", 1090, 25, kRate, 0.5},
};

INSTANTIATE_TEST_SUITE_P(Tones, ToneShapeTest, ::testing::ValuesIn(kToneShapes),
                         [](const auto &info) { return std::string(info.param.name); });

// An output that keeps every tone it is given. Held, it plays a tone until the player stops it
// or the test lets go (or a generous deadline passes); else it returns at once.
class RecordingOutput : public TonePlayer::Output
{
public:
    struct Tone
    {
        std::vector<int16_t> samples;
        int sampleRate = 0;
        bool stopped = false; // the player's stop flag was set when the tone ended
    };

    void Play(const std::vector<int16_t> &samples, int sampleRate,
              const std::atomic<bool> &stop) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        tones_.push_back({samples, sampleRate, false});
        const size_t index = tones_.size() - 1;
        changed_.notify_all();
        const auto deadline = Clock::now() + kDeadline;
        // The stop flag is the player's and notifies nobody: look at it every few ms.
        while (held_ && !stop && Clock::now() < deadline)
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        tones_[index].stopped = stop;
        ++finished_;
        changed_.notify_all();
    }

    void Hold(bool held)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = held;
        changed_.notify_all();
    }

    // Until count tones have reached the output (started), or have been played to their end.
    bool WaitStarted(size_t count)
    {
        return WaitUntil([&] { return tones_.size() >= count; });
    }
    bool WaitFinished(size_t count)
    {
        return WaitUntil([&] { return finished_ >= count; });
    }

    size_t Finished() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return finished_;
    }

    std::vector<Tone> Tones() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return tones_;
    }

private:
    template <class Condition> bool WaitUntil(Condition condition)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kDeadline, condition);
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Tone> tones_;
    size_t finished_ = 0;
    bool held_ = false;
};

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

TEST(TonePlayerTest, HandsTheSynthesisedToneToItsOutput)
{
    RecordingOutput output;
    TonePlayer player(&output);
    player.Play(2600, 100);
    ASSERT_TRUE(output.WaitFinished(1));
    const std::vector<RecordingOutput::Tone> tones = output.Tones();
    ASSERT_EQ(tones.size(), 1u);
    ASSERT_GT(tones[0].sampleRate, 0);
    EXPECT_EQ(tones[0].samples, SynthesizeTone(2600, 100, tones[0].sampleRate));
    EXPECT_TRUE(FinishesWithin(player, kDeadline));
}

TEST(TonePlayerTest, ReturnsAtOnceAndIgnoresAToneWhileOneIsPlaying)
{
    RecordingOutput output;
    output.Hold(true);
    TonePlayer player(&output);
    player.Play(2600, 100);
    // Play did not wait for the tone: the output still holds it.
    EXPECT_EQ(output.Finished(), 0u);
    ASSERT_TRUE(output.WaitStarted(1));
    EXPECT_TRUE(player.Playing());
    player.Play(1000, 50);
    output.Hold(false);
    ASSERT_TRUE(output.WaitFinished(1));
    ASSERT_TRUE(FinishesWithin(player, kDeadline));
    // Once the first has ended, the next tone plays.
    player.Play(440, 30);
    ASSERT_TRUE(output.WaitFinished(2));
    const std::vector<RecordingOutput::Tone> tones = output.Tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].samples, SynthesizeTone(2600, 100, tones[0].sampleRate));
    EXPECT_EQ(tones[1].samples, SynthesizeTone(440, 30, tones[1].sampleRate));
}

TEST(TonePlayerTest, DestroyingThePlayerCutsItsToneShort)
{
    RecordingOutput output;
    output.Hold(true);
    {
        TonePlayer player(&output);
        player.Play(2600, 100);
        ASSERT_TRUE(output.WaitStarted(1));
    }
    // The destructor stopped the tone and waited for its thread.
    EXPECT_EQ(output.Finished(), 1u);
    const std::vector<RecordingOutput::Tone> tones = output.Tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_TRUE(tones[0].stopped);
}

// The main window's player made while a recording output stands in for the sound device.
class MainWindowStartToneTest : public WindowsTest
{
protected:
    void SetUp() override
    {
        TonePlayer::SetDefaultOutput(&heard);
        WindowsTest::SetUp();
    }
    void TearDown() override
    {
        // The windows, and with them the player's thread, are gone before the output is.
        WindowsTest::TearDown();
        TonePlayer::SetDefaultOutput(nullptr);
    }

    RecordingOutput heard;
};

TEST_F(MainWindowStartToneTest, SoundsA2600HzToneOf100Ms)
{
    ASSERT_TRUE(heard.WaitFinished(1));
    const std::vector<RecordingOutput::Tone> tones = heard.Tones();
    ASSERT_EQ(tones.size(), 1u);
    const RecordingOutput::Tone &tone = tones[0];
    ASSERT_GT(tone.sampleRate, 0);
    EXPECT_EQ(tone.samples.size(), static_cast<size_t>(tone.sampleRate / 10));
    EXPECT_NEAR(FrequencyOf(tone.samples, tone.sampleRate), 2600, 10);
}

} // namespace
