// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What psu_bench_sim recorded, read back from its answers: the command lines it received and
// the transmissions it wrote, stamped on the monotonic clock the panel shares.

#include "bench/SimProcess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SimLine
{
    int64_t atNs = 0; // when its terminator was read
    std::string text; // without the terminator
};

struct SimReply
{
    uint64_t number = 0;
    std::string kind; // reply, duplicate, injected, burst
    int64_t firstNs = 0;
    int64_t lastNs = 0; // when the write of its last byte returned
    std::string text;   // without the terminators
};

struct SimValues
{
    int millivolts1 = 0, milliamps1 = 0, millivolts2 = 0, milliamps2 = 0;
    bool outputOn = false;
};

std::vector<SimLine> FetchLines(SimProcess &sim, size_t from = 0);
std::vector<SimReply> FetchReplies(SimProcess &sim, size_t from = 0);
std::vector<std::string> FetchRefused(SimProcess &sim);
std::optional<SimValues> FetchValues(SimProcess &sim);
