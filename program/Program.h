// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A step program: rows that each hold the supply for a while at given setpoints and output, run
// once, n times, or until stopped.

#include <cstdint>
#include <optional>
#include <vector>

enum class StepOutput { Unchanged, On, Off };

// What a program leaves when it ends or is stopped.
enum class EndChoice { OutputOff, LeaveAsIs };

constexpr int64_t kMinStepMs = 1000;
// A week: longer than any bench run needs, and short enough that no program's times overflow.
constexpr int64_t kMaxStepMs = 7LL * 24 * 60 * 60 * 1000;

// A duration in seconds as a step's milliseconds, rounded: one above kMaxStepMs for any longer
// (1e300 s too), 0 for any below 0, so that the conversion cannot overflow and the check after
// it says what is wrong. seconds is finite.
int64_t StepMsFromSeconds(double seconds);

struct ProgramStep
{
    int64_t durationMs = kMinStepMs;
    // Per channel (index 0: CH1, 1: CH2), in volts and amperes; none leaves it as it is.
    std::optional<double> voltage[2];
    std::optional<double> current[2];
    StepOutput output = StepOutput::Unchanged;

    bool operator==(const ProgramStep &other) const;
};

struct Program
{
    std::vector<ProgramStep> steps;
    // How many passes through the steps; 0 repeats until stopped.
    int repeat = 1;
    EndChoice end = EndChoice::OutputOff;
};
