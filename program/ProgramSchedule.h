// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where in a program a given running time falls: step k of a pass begins once the durations
// before it have run, so that a step's start follows from the program's start alone and
// nothing drifts however long it runs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct ScheduleSpot
{
    bool finished = false;
    size_t step = 0; // 0-based, within the pass
    int pass = 0;    // 0-based
    // Running time at which the step began, and at which the next one begins (or it ends).
    int64_t stepStartMs = 0;
    int64_t stepEndMs = 0;
    // Until the program's end; none when it repeats until stopped.
    std::optional<int64_t> programLeftMs;
};

class ProgramSchedule
{
public:
    // durationsMs: each step's, all above 0; repeat: passes, 0 for until stopped.
    ProgramSchedule(std::vector<int64_t> durationsMs, int repeat);

    ScheduleSpot At(int64_t runningMs) const;
    int64_t PassMs() const { return passMs_; }
    // The whole program's running time; none when it repeats until stopped.
    std::optional<int64_t> TotalMs() const;

private:
    std::vector<int64_t> durations_;
    int repeat_;
    int64_t passMs_ = 0;
};
