// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ChargeCounter.h"

namespace {

// Adds up charge and energy per channel. Each sample becomes a point, joined to the one before it
// in last_ by a trapezoid, current and power apart. Clearing last_ makes the next sample open a
// new stretch without counting anything, while the totals stay until Reset.
constexpr double kSecondsPerHour = 3600;

std::optional<double> Trapezoid(const std::optional<double> &a, const std::optional<double> &b,
                                double hours)
{
    if (!a || !b)
        return std::nullopt;
    // The mean of both ends times the hours: 2 A, then 4 A half an hour later, adds 1.5 Ah.
    return (*a + *b) / 2 * hours;
}

} // namespace

void TChargeCounter::Add(const TSample &sample)
{
    // A sample that shows the output off ends the stretch that is counted.
    if (sample.output == false) {
        Break();
        return;
    }
    const Point point{sample.monotonic,
                      sample.Value(channel_ == 1 ? Quantity::IOut1 : Quantity::IOut2),
                      sample.Power(channel_)};
    if (last_ && point.at > last_->at) {
        const double hours =
            std::chrono::duration<double>(point.at - last_->at).count() / kSecondsPerHour;
        if (const auto charge = Trapezoid(last_->current, point.current, hours))
            ampereHours_ += *charge;
        if (const auto energy = Trapezoid(last_->power, point.power, hours))
            wattHours_ += *energy;
    }
    // Kept even with a value missing or no time passed, so that a later sample is never joined
    // across the gap to an older one.
    last_ = point;
}

void TChargeCounter::Break()
{
    last_.reset();
}

void TChargeCounter::Reset()
{
    last_.reset();
    ampereHours_ = 0;
    wattHours_ = 0;
}

void TChargeCounters::Add(const TSample &sample)
{
    for (TChargeCounter &counter : counters_)
        counter.Add(sample);
}

void TChargeCounters::Break()
{
    for (TChargeCounter &counter : counters_)
        counter.Break();
}

void TChargeCounters::Reset(int channel)
{
    for (TChargeCounter &counter : counters_)
        if (channel == 0 || counter.Channel() == channel)
            counter.Reset();
}

TCounts TChargeCounters::Counts() const
{
    TCounts counts;
    for (size_t k = 0; k < counters_.size(); ++k)
        counts[k] = {counters_[k].AmpereHours(), counters_[k].WattHours()};
    return counts;
}
