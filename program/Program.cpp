// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Program.h"

#include <cmath>

// Converts and compares steps; the upper limit is tested before rounding, so that llround only
// gets values that fit: 1.2346 s gives 1235 ms.
int64_t StepMsFromSeconds(double seconds)
{
    const double ms = seconds * 1000;
    if (ms > static_cast<double>(kMaxStepMs))
        return kMaxStepMs + 1;
    // Negated so that NaN gives 0 too.
    if (!(ms > 0))
        return 0;
    return std::llround(ms);
}

bool ProgramStep::operator==(const ProgramStep &other) const
{
    return durationMs == other.durationMs && voltage[0] == other.voltage[0] &&
           voltage[1] == other.voltage[1] && current[0] == other.current[0] &&
           current[1] == other.current[1] && output == other.output;
}
