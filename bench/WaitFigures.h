// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long the UI-thread waits take where their length is the point: a repeated wait after an
// overlong repeat, waits abandoned by a failing handler, and a line held at the idle gate with
// the reply guard armed. Each is run a few times; the figure is the longest.

#include "bench/Figure.h"

#include <vector>

std::vector<Figure> MeasureWaitFigures(int runs);
