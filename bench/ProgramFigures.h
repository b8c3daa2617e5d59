// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The step program's and the stop rules' figures, from what ProgramPhases kept.

#include "bench/Figure.h"
#include "bench/ProgramPhases.h"

#include <string>
#include <vector>

// Median and max lateness of the steps' first lines, and the drift: the mean lateness of the
// last 10 steps less that of the first 10. how: "output off" or "output on".
std::vector<Figure> StepTimingFigures(const std::string &how, const StepRun &run,
                                      const StepLateness &lateness, double medianTargetMs);
// lines: psusim's, for when it had each OUT0.
Figure TripFigure(const TripRun &run, const std::vector<SimLine> &lines);
Figure ProgramCpuFigure(const StepRun &run, int rulesArmed);
Figure SteppedClockMemoryFigure(const SteppedClockRun &run);
Figure FileReadFigure(const FileRead &read);
