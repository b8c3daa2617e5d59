// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ProgramSchedule.h"

#include <numeric>

ProgramSchedule::ProgramSchedule(std::vector<int64_t> durationsMs, int repeat)
    : durations_(std::move(durationsMs)), repeat_(repeat),
      passMs_(std::accumulate(durations_.begin(), durations_.end(), int64_t{0}))
{
}

std::optional<int64_t> ProgramSchedule::TotalMs() const
{
    if (repeat_ <= 0)
        return std::nullopt;
    return passMs_ * repeat_;
}

ScheduleSpot ProgramSchedule::At(int64_t runningMs) const
{
    ScheduleSpot spot;
    const std::optional<int64_t> total = TotalMs();
    if (passMs_ <= 0 || (total && runningMs >= *total)) {
        spot.finished = true;
        spot.programLeftMs = 0;
        return spot;
    }
    if (runningMs < 0)
        runningMs = 0;
    const int64_t pass = runningMs / passMs_;
    int64_t begin = pass * passMs_;
    size_t k = 0;
    while (begin + durations_[k] <= runningMs) {
        begin += durations_[k];
        ++k;
    }
    spot.step = k;
    spot.pass = static_cast<int>(pass);
    spot.stepStartMs = begin;
    spot.stepEndMs = begin + durations_[k];
    if (total)
        spot.programLeftMs = *total - runningMs;
    return spot;
}
