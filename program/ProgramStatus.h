// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A running program's state in words, as status panel 1 shows it.

#include "program/ProgramSchedule.h"

#include <cstddef>
#include <cstdint>
#include <string>

// "00:04:10": hours, minutes and seconds, a part second counted as a whole one.
std::string TimeLeftText(int64_t ms);

// "Program: step 3 of 12, 00:04:10 left"; with repeats "Program: step 3 of 12, pass 2 of 5,
// 00:04:10 left", or "Program: step 3 of 12, pass 2, until stopped".
std::string RunningText(const ScheduleSpot &spot, size_t steps, int repeat);
