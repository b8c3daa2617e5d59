// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stretches of a benchmark run that drive the panel against psu_bench_sim, in the order the
// run takes them. Each announces itself and keeps what its figures are computed from once the
// simulator's records are in.

#include "bench/BenchRig.h"
#include "bench/ProcessStats.h"
#include "bench/SimProcess.h"
#include "bench/SimRecords.h"
#include "bench/ThreadLabels.h"
#include "bench/WireAnalysis.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Links with the supply's output off: each ends by switching the output off.
struct LinksPhase
{
    int64_t fromNs = 0, toNs = 0;
    double cpuShare = 0; // of the process, of a core
};
LinksPhase RunLinks(int links);

// The UI thread waiting in WaitTicks(500) with nothing else to do: the process's share of a core.
double RunIdleWaits(int waits);

// A link with the output on starts the poll chain; cycle 1 warms up, then `cycles` are measured.
struct PollingPhase
{
    uint64_t cyclesFrom = 0; // done when the measurement began
    uint64_t cyclesMeasured = 0;
    int64_t fromNs = 0, toNs = 0;
    double cpuShare = 0;
    long rssFromKiB = 0, rssToKiB = 0;
    std::vector<ThreadCpu> threadsFrom, threadsTo;
    std::vector<Showing> shown; // every field text shown while measured
};
// Nothing when polling did not start.
std::optional<PollingPhase> RunPolling(BenchRig &rig, SimProcess &sim, ThreadLabels &labels,
                                       int cycles);

// The setpoint storm: UpDown1 up, 100 clicks a second, on the UI thread while polling, then
// until psusim has the last value clicked and one more cycle has shown it.
struct StormPhase
{
    int clicks = 0;
    int64_t fromNs = 0, lastClickNs = 0, toNs = 0;
    std::string lastClicked;            // Edit5 after the last click
    bool reached = false;               // psusim got it
    std::optional<SimValues> simValues; // psusim's setpoints at the end
    std::string fieldAfter;             // Edit5 at the end
    std::vector<TimedPanel::FieldShown> shown;
    std::vector<std::pair<int64_t, std::string>> clickedTexts; // Edit5 at each click, when kept
};
StormPhase RunStorm(BenchRig &rig, SimProcess &sim, int seconds, bool keepClickedTexts);

// The supply falls silent during a poll started afresh (the storm left OpCode at the spinner's
// code, which arms no reply guard): true when the timeout countdown ran.
bool RunCountdown(BenchRig &rig, SimProcess &sim);
