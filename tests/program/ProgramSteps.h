// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program rows written out in one line each, for the program tests' tables.

#include "program/Program.h"

#include <cstdint>
#include <optional>

// A value left blank: unchanged by the step.
inline const std::optional<double> kBlank;

inline ProgramStep Step(int64_t ms, std::optional<double> v1, std::optional<double> i1,
                        std::optional<double> v2, std::optional<double> i2,
                        StepOutput output = StepOutput::Unchanged)
{
    ProgramStep step;
    step.durationMs = ms;
    step.voltage[0] = v1;
    step.current[0] = i1;
    step.voltage[1] = v2;
    step.current[1] = i2;
    step.output = output;
    return step;
}
