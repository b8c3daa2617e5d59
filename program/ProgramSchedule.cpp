// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ProgramSchedule.h"

#include <algorithm>
#include <limits>

namespace {

// Turns step durations and a repeat count into a position for a given running time. The
// constructor sums one pass, TotalMs multiplies that by the repeats, and At divides the running
// time by the pass length, then walks the steps within the pass. Nothing changes after
// construction, so lookups can come in any order.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Sums that reach past the end of time stay there: a program that long never ends, rather than
// ending at once when its sum wraps round.
int64_t SaturatedSum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kNever : sum;
}

int64_t SaturatedProduct(int64_t a, int64_t b)
{
    int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kNever : product;
}

} // namespace

ProgramSchedule::ProgramSchedule(std::vector<int64_t> durationsMs, int repeat)
    : durations_(std::move(durationsMs)), repeat_(repeat)
{
    for (const int64_t duration : durations_)
        passMs_ = SaturatedSum(passMs_, duration);
}

std::optional<int64_t> ProgramSchedule::TotalMs() const
{
    if (repeat_ <= 0)
        return std::nullopt;
    return SaturatedProduct(passMs_, repeat_);
}

ScheduleSpot ProgramSchedule::At(int64_t runningMs) const
{
    ScheduleSpot spot;
    const std::optional<int64_t> total = TotalMs();
    // An empty list has a pass of 0 and must leave here, before the division and the reads of
    // durations_[k] below.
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
    // With durations 1000, 2000 and 3000, a running time of 7500 is in pass 1, begun at 6000; 7000
    // <= 7500 moves on to step 1, which ends at 9000. A time equal to a step's end belongs to the
    // next step.
    while (k + 1 < durations_.size() && SaturatedSum(begin, durations_[k]) <= runningMs) {
        begin += durations_[k];
        ++k;
    }
    spot.step = k;
    spot.pass = static_cast<int>(std::min<int64_t>(pass, std::numeric_limits<int>::max()));
    spot.stepStartMs = begin;
    spot.stepEndMs = SaturatedSum(begin, durations_[k]);
    if (total)
        spot.programLeftMs = *total - runningMs;
    return spot;
}
