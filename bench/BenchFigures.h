// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmark's figures, each computed from what the run's stretches and psu_bench_sim
// recorded: every function prints the detail lines of its figure and returns the figure.

#include "bench/BenchPhases.h"
#include "bench/Figure.h"

#include <string>
#include <vector>

// Query spacing within poll cycles or links ("poll", "a poll cycle"); judged only with at
// least `enough` gaps.
Figure QuerySpacingFigure(const std::vector<double> &gapsMs, const std::string &kind,
                          const std::string &within, size_t enough);
Figure RestartFigure(const BenchRig &rig, const std::vector<SimLine> &lines,
                     const std::vector<SimReply> &replies);
Figure FieldLatencyFigure(const PollingPhase &polling, const std::vector<SimReply> &replies);
Figure PollingCpuFigure(const PollingPhase &polling, const ThreadLabels &labels);
// The links' CPU share is shown but has no target.
void PrintLinksCpu(const LinksPhase &links);
Figure IdleCpuFigure(double share, int waits);
Figure CountdownCpuFigure(const TimedPanel &panel, bool countdownRan);
Figure MemoryFigure(const PollingPhase &polling);
Figure StormFigure(const StormPhase &storm, int seconds, const std::vector<SimLine> &lines,
                   const std::vector<std::string> &refused);
