// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Samples as CSV text, the same for the measurement log and the trend window's export: "." as
// decimal point whatever the locale, a missing value as an empty cell, rows ending in LF.

#include "control/Sample.h"

#include <chrono>
#include <string>

std::string CsvHeader();
// One row; its second column counts seconds from start.
std::string CsvRow(const TSample &sample, std::chrono::steady_clock::time_point start);

// The measurement log's rows: those of CsvRow, with columns added at the end so that a reader
// of the first twelve keeps working: the counters' charge and energy per channel, then an event
// text. A sample's row leaves the event empty; an event's row has its time, its seconds from
// start and its text (quoted, as it may hold a comma), and every other cell empty.
std::string CsvLogHeader();
std::string CsvLogRow(const TSample &sample, const TCounts &counts,
                      std::chrono::steady_clock::time_point start);
std::string CsvEventRow(std::chrono::system_clock::time_point wall,
                        std::chrono::steady_clock::time_point monotonic,
                        std::chrono::steady_clock::time_point start, const std::string &text);
// Local time with milliseconds and the UTC offset, "2026-12-16T18:04:05.250+01:00".
std::string IsoLocalTime(std::chrono::system_clock::time_point t);
