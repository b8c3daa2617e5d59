// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start-up figure: psu_bench_startup run a few times, each run printing
// "startup <ms from the process's start> <ms from its spawn>".

#include "bench/Figure.h"

#include <string>

Figure MeasureStartup(const std::string &program, int runs);
