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

struct OwnerLookUp
{
    int sockets = 0;                 // loopback sockets open meanwhile, each a row of the table
    std::vector<double> foundMs;     // one look-up of a connection's owner, as the server does it
    std::vector<double> missingMs;   // one of a socket not in the table: the whole of it read
    std::vector<double> quietGapsMs; // the UI thread's timer gaps without connections
    std::vector<double> loopGapsMs;  // the same while a client connects in a loop
    int connections = 0, admitted = 0, refused = 0;
};
// pairs loopback connections held open, then a client connecting, asking *IDN? and closing in
// a loop for seconds, while a 1 ms timer on the UI thread notes how late it runs.
OwnerLookUp RunOwnerLookUp(BenchRig &rig, uint16_t port, int pairs, int seconds);
