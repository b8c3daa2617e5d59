// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The step programs and stop rules of random sessions, and their words in a trace.

#include "program/Program.h"
#include "program/StopRule.h"

#include <random>
#include <string>
#include <vector>

namespace session {

// What the selected model takes: the setpoint limits and the places it shows.
struct ModelLimits
{
    double volts = 32.0;
    double amps = 3.2;
    int decimals = 3;
};

// 1-4 steps of 1-3 s, their setpoints mostly within limits at the model's resolution (now and
// then one beyond), channel 2 set less often than channel 1 (the series and parallel modes
// refuse it), a random output column, repeated 1-2 times, a random end choice.
Program RandomProgram(std::mt19937 &random, const ModelLimits &limits);
// One or two rules: current or voltage above or below, power above, or time on, on either
// channel, tripping on 1-3 samples.
std::vector<TStopRule> RandomRules(std::mt19937 &random);

// "x2, end output off: 2 s VSET1 1.5 ISET1 0.25 on | 1 s off"
std::string Describe(const Program &program);
// "CH1 current above 0.5 A x2, CH2 time on 4 s x1"
std::string Describe(const std::vector<TStopRule> &rules);

} // namespace session
