// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The socket's phases: each runs its clients on threads of their own while the UI thread serves
// the panel, and returns what it measured on the monotonic clock.

#include "bench/BenchRig.h"

#include <cstdint>
#include <string>
#include <vector>

struct RoundTrips
{
    std::vector<double> ms; // one per query, sequential on one connection
    double seconds = 0;     // for all of them
    int failed = 0;
};
// count FETC:VOLT? queries back to back.
RoundTrips RunFetchRoundTrips(BenchRig &rig, uint16_t port, int count);

struct SettingLatency
{
    std::vector<double> ms; // from the line sent to its setpoint line's first byte on the port
    int missing = 0;
};
// count VOLT settings, each waited for with *OPC?, values distinct so each line is found.
SettingLatency RunSettingLatency(BenchRig &rig, uint16_t port, int count, double firstVolts);

struct MeasureAfterSet
{
    std::vector<double> ms; // from VOLT x sent to the MEAS:VOLT? reply
    double cycleMs = 0;     // the poll cycle meanwhile: median spacing of its status queries
    int failed = 0;
};
MeasureAfterSet RunMeasureAfterSet(BenchRig &rig, uint16_t port, int count);

struct PacedLoad
{
    double cpuShare = 0; // of one core, the whole process less the client's thread
    int queries = 0;
    int failed = 0;
};
// One client asking FETC:VOLT? rate times a second for seconds.
PacedLoad RunPacedFetch(BenchRig &rig, uint16_t port, int rate, int seconds);

struct Flood
{
    long rssGrowthKiB = 0;
    int64_t fromNs = 0, toNs = 0; // the flood's span, for the poll's query spacing meanwhile
    long queries = 0;
};
// clients connections asking as fast as they can for seconds.
Flood RunFlood(BenchRig &rig, uint16_t port, int clients, int seconds);
