// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program's running time on the monotonic clock: the time since its planned start less the
// time spent paused. The clock is a parameter so that the arithmetic can be tried on a clock a
// test sets.

#include <chrono>
#include <cstdint>
#include <functional>

using ProgramClock = std::function<std::chrono::steady_clock::time_point()>;

class ProgramTimeline
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    void Start(TimePoint now);
    void Pause(TimePoint now);
    void Resume(TimePoint now);
    bool Paused() const { return paused_; }

    // Running time at now: frozen while paused.
    int64_t RunningMs(TimePoint now) const;
    // The clock time at which the running time reaches runningMs, if no pause comes between.
    TimePoint When(int64_t runningMs) const;

private:
    TimePoint start_{};
    TimePoint pausedAt_{};
    std::chrono::steady_clock::duration pausedFor_{};
    bool paused_ = false;
};
