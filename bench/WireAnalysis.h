// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measurements over the simulator's records and the panel's stamps: query spacing, cycle
// restarts, reply-to-field latency, and whether the lines on the wire stayed whole and in order.

#include "bench/SimRecords.h"
#include "tests/support/ExpectedWire.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

int64_t ToNs(std::chrono::steady_clock::time_point t);

// Gaps in ms between consecutive lines that are consecutive entries of order, for lines
// received within [fromNs, toNs].
std::vector<double> QuerySpacingsMs(const std::vector<SimLine> &lines,
                                    const std::vector<std::string> &order, int64_t fromNs,
                                    int64_t toNs);

// For each moment a cycle's ninth reply was taken: ms until the next first poll query, counted
// from that moment (routed) and from the last byte of the reply on the line (line).
struct RestartDelays
{
    std::vector<double> routedMs;
    std::vector<double> lineMs;
};
RestartDelays MeasureRestarts(const std::vector<int64_t> &restartsNs,
                              const std::vector<SimLine> &lines,
                              const std::vector<SimReply> &replies);

// For each field text shown: ms from the last byte of the reply carrying it to its showing.
// A showing whose latest preceding reply carries another text counts as unmatched.
struct FieldLatencies
{
    std::vector<double> ms;
    size_t unmatched = 0;
};
struct Showing
{
    int64_t atNs;
    std::string text;
};
FieldLatencies MeasureFieldLatencies(const std::vector<Showing> &shown,
                                     const std::vector<SimReply> &replies);

// Lines of a polling stretch: each must be a poll query in cycle order, or a setpoint line
// with the given prefix and a well-formed number right after a query.
struct WireVerdict
{
    size_t lines = 0;
    size_t setpointLines = 0;
    size_t broken = 0;     // not a command of the stretch's vocabulary
    size_t outOfOrder = 0; // a query out of cycle order or a setpoint line not after a query
    std::vector<std::string> examples;
    std::string lastSetpoint; // the number of the last setpoint line
};
WireVerdict CheckPollWire(const std::vector<SimLine> &lines, const std::string &setpointPrefix);
