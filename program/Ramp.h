// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rows that ramp one setpoint from a value to another in equal steps, each held for a dwell.

#include "program/Program.h"

#include <optional>
#include <string>
#include <vector>

constexpr int kMaxRampRows = 10000;

struct Ramp
{
    int channel = 0;     // 0: CH1, 1: CH2
    bool voltage = true; // the voltage setpoint, or the current
    double from = 0;
    double to = 0;
    // Either the number of rows (at least 2: from and to), or the size of a step; the last step
    // may then be shorter.
    std::optional<int> rows;
    std::optional<double> stepSize;
    int64_t dwellMs = kMinStepMs;
};

// The ramp's rows, each setting only the ramped setpoint: from first, to (exactly) last, the
// values between at the selected model's resolution. Empty, filling out, or why the ramp cannot
// be made; out is then left as it was. The limits are checked with the program's other rows.
std::string MakeRamp(const Ramp &ramp, std::vector<ProgramStep> &out);
