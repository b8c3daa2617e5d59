// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend window's and the measurement log's figures, one function each, over one trend
// window holding a simulated day of samples.

#include "bench/Figure.h"
#include "control/MeasurementLog.h"
#include "control/SampleHistory.h"

#include <memory>
#include <string>
#include <vector>

class TTrendWindow;

struct TrendBench
{
    TrendBench();
    ~TrendBench();

    TSampleHistory history;
    std::unique_ptr<TTrendWindow> window;
};

// Fills the history with a day of cycles 3 s apart ending now, then has the window (shown, span
// "all") draw it: resident memory before and after each step, one figure each.
std::vector<Figure> MeasureDayOfHistoryMemory(TrendBench &bench);
// Time to redraw the full-day plot and render the window, offscreen.
Figure MeasureFullDayRedraw(TrendBench &bench, int runs);
// Against the simulator in another process: the same number of poll cycles with nothing
// sampled and then with every sample going to the history, the window on "all" and a log.
// Figures: CPU with and without, query spacing with and without.
std::vector<Figure> MeasurePollingWithTrendAndLog(TrendBench &bench, const std::string &sim,
                                                  int cycles);
