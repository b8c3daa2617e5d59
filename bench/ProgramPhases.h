// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stretches of the program bench that drive the step program runner and the stop rules
// against psu_bench_sim. Each keeps what its figures are computed from once the simulator's
// records are in.

#include "bench/BenchRig.h"
#include "bench/SimProcess.h"
#include "bench/SimRecords.h"
#include "program/StopRule.h"

#include <cstdint>
#include <string>
#include <vector>

class TRuleMonitor;

// A program of 1 s steps, each setting CH1's voltage to a value of its own, so that its first
// line on the wire tells which step it is. Runs on the real clock.
struct StepRun
{
    int64_t plannedStartNs = 0; // the runner's first clock reading: its planned start
    int64_t stepMs = 1000;
    std::vector<double> volts; // CH1's voltage of each step
    int64_t fromNs = 0, toNs = 0;
    double cpuShare = 0; // of the process, of a core, from start to end
    bool ended = false;  // "Program ended" within its deadline
};
StepRun RunSteps(int steps);

// Per step, ms from its planned start to the first line psusim received that sets its CH1
// voltage; a step whose line never came counts as missing.
struct StepLateness
{
    std::vector<double> ms; // in step order, the missing left out
    size_t missing = 0;
};
StepLateness MeasureStepLateness(const StepRun &run, const std::vector<SimLine> &lines);

// The same kind of program on a clock the bench drives: once a step has been sent the clock
// jumps to dwellMs before its end, so each 1 s step holds dwellMs of real time. Resident memory
// before, after the first 100 steps and at the end.
struct SteppedClockRun
{
    int steps = 0;
    int dwellMs = 0;
    size_t stepsSeen = 0; // steps the runner said it was in
    long rssFromKiB = 0, rssAfter100KiB = 0, rssToKiB = 0;
    int64_t fromNs = 0, toNs = 0;
    bool ended = false;
};
SteppedClockRun RunOnSteppedClock(int steps, int dwellMs);

// Trips of a current rule: each time the output is on with psusim's load keeping CH1's current
// below the limit, a sample below it is seen, then the load is pushed across it. Per trip, the
// crossing sample's routing, the Tripped signal and the first byte of "OUT0" written.
struct TripTimes
{
    int64_t sampleNs = 0, trippedNs = 0, out0Ns = 0;
};
struct TripRun
{
    TStopRule rule;
    int asked = 0;
    std::vector<TripTimes> trips;
    int missed = 0; // no trip, or no OUT0 after it, within the deadlines
};
TripRun RunTrips(BenchRig &rig, SimProcess &sim, TRuleMonitor &monitor, int trips);

// The largest program file the panel takes (its most rows, padded to nearly its largest size),
// read runs times as the window reads it on the UI thread.
struct FileRead
{
    size_t bytes = 0;
    size_t rows = 0;     // steps read
    std::string refused; // why the file was refused, when it was
    std::vector<double> ms;
};
FileRead ReadLargestFile(int runs);
