// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ToneSynthesis.h"

#include <algorithm>
#include <cmath>

// Checks the arguments, then computes each sample as a sine value times a gain that rises linearly
// from zero at the start and falls back to zero at the end.
std::vector<int16_t> SynthesizeTone(int frequencyHz, int durationMs, int sampleRate,
                                    double amplitude)
{
    // The negated comparison also rejects a NaN amplitude. A sine above half the sample rate
    // cannot be represented.
    if (frequencyHz <= 0 || durationMs <= 0 || sampleRate <= 0 || !(amplitude > 0) ||
        amplitude > 1 || frequencyHz * 2 > sampleRate)
        return {};
    // Multiplied in 64 bits, since a long tone would overflow int; 48000 Hz for 100 ms gives 4800
    // samples.
    const size_t count = static_cast<size_t>(int64_t{sampleRate} * durationMs / 1000);
    // 240 samples at 48000 Hz; half the count at most, so that the two ramps of a very short tone
    // do not overlap.
    const size_t fade = std::min(count / 2, static_cast<size_t>(sampleRate * kToneFadeMs / 1000));
    const double pi = std::acos(-1.0);
    const double step = 2 * pi * frequencyHz / sampleRate;
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        double gain = amplitude;
        if (fade > 0 && i < fade)
            gain *= static_cast<double>(i) / fade;
        else if (fade > 0 && count - 1 - i < fade)
            gain *= static_cast<double>(count - 1 - i) / fade;
        samples[i] = static_cast<int16_t>(std::lround(gain * 32767.0 * std::sin(step * i)));
    }
    return samples;
}
