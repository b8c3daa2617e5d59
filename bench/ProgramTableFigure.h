// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The largest program file the panel takes, opened in a Program window (offscreen) through its
// own Open path: read in the background, then parsed and put into the table on the UI thread.

#include <string>
#include <vector>

struct ProgramTableFill
{
    size_t bytes = 0;
    size_t rows = 0;
    // Per run: the longest the UI thread went without turning its event loop (the stall the
    // reply routing and the stop rules would see), and from the Open to the last row shown.
    std::vector<double> stallMs, totalMs;
    std::string problem; // what the window said instead of filling the table
};

ProgramTableFill MeasureLargestProgramIntoTable(int runs);
