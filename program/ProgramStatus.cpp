// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ProgramStatus.h"

#include <cstdio>

// Puts a schedule spot into status words, counting its 0-based step and pass from 1.
std::string TimeLeftText(int64_t ms)
{
    // Rounds up, so 1 ms left still shows 00:00:01 and zero appears only when nothing is left.
    const int64_t seconds = ms <= 0 ? 0 : (ms + 999) / 1000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return buffer;
}

std::string RunningText(const ScheduleSpot &spot, size_t steps, int repeat)
{
    std::string text =
        "Program: step " + std::to_string(spot.step + 1) + " of " + std::to_string(steps);
    // Without an end there is no time left to show, so this returns before programLeftMs is read.
    if (repeat <= 0)
        return text + ", pass " + std::to_string(spot.pass + 1) + ", until stopped";
    if (repeat > 1)
        text += ", pass " + std::to_string(spot.pass + 1) + " of " + std::to_string(repeat);
    return text + ", " + TimeLeftText(spot.programLeftMs.value_or(0)) + " left";
}
