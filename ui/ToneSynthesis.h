// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sine tone as 16-bit mono PCM, faded in and out over a few milliseconds so it starts and
// stops without a click.

#include <cstdint>
#include <vector>

constexpr int kToneFadeMs = 5;

// sampleRate * durationMs / 1000 samples of a sine at frequencyHz, peak amplitude * 32767
// (amplitude 0..1). Empty when any argument is out of range.
std::vector<int16_t> SynthesizeTone(int frequencyHz, int durationMs, int sampleRate,
                                    double amplitude = 0.5);
