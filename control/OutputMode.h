// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The supply's output modes: its two channels independent, in parallel, in series.

enum class OutputMode : unsigned char { Independent, Parallel, Series };
