// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Charge (Ah) and energy (Wh) of each channel, integrated from the poll cycle's samples by
// trapezoids over the samples' own monotonic times. Only an interval between two samples that
// both hold the channel's value, and both with the output on, is counted: a missing value
// interrupts the count, it never counts as zero. Break() interrupts it too (the output went
// off and on again between two samples).

#include "control/Sample.h"

#include <array>
#include <chrono>
#include <optional>

class TChargeCounter
{
public:
    // The channel's measured current and voltage (power for the energy) from each sample.
    explicit TChargeCounter(int channel) : channel_(channel) {}

    void Add(const TSample &sample);
    // The next sample starts afresh: the interval up to it is not counted.
    void Break();
    // Back to nothing counted (the next sample starts afresh too).
    void Reset();

    double AmpereHours() const { return ampereHours_; }
    double WattHours() const { return wattHours_; }
    int Channel() const { return channel_; }

private:
    struct Point
    {
        std::chrono::steady_clock::time_point at;
        std::optional<double> current;
        std::optional<double> power;
    };

    int channel_;
    std::optional<Point> last_;
    double ampereHours_ = 0;
    double wattHours_ = 0;
};

// Both channels' counters.
class TChargeCounters
{
public:
    void Add(const TSample &sample);
    void Break();
    // channel 1 or 2; 0 resets both.
    void Reset(int channel = 0);
    const TChargeCounter &Of(int channel) const { return counters_[channel == 2 ? 1 : 0]; }
    // What is counted, both channels.
    TCounts Counts() const;

private:
    std::array<TChargeCounter, 2> counters_{TChargeCounter(1), TChargeCounter(2)};
};
