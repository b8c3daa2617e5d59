// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ProgramPhases.h"

#include "bench/LargestProgramFile.h"
#include "bench/ProcessStats.h"
#include "bench/WireAnalysis.h"
#include "control/Init.h"
#include "control/SampleAssembly.h"
#include "program/ProgramCsv.h"
#include "program/ProgramRunner.h"
#include "program/RuleMonitor.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Drives the step program runner and the stop rules through timed runs and hands back raw times
// and counts, from which the figures are worked out later. RunSteps goes first on the real clock;
// its StepRun, together with the lines the simulator recorded, is what MeasureStepLateness needs.
// RunOnSteppedClock sends the same kind of program through a clock that is pushed forward, so that
// many steps pass in little real time. RunTrips switches the simulated load to make a current rule
// trip again and again. ReadLargestFile stands apart and times the parsing alone.
constexpr int64_t kStepMs = 1000;
constexpr const char *kVoltagePrefix = "VSET1:";

// 1.00 V, 1.05 V, ... up to 5.95 V, then again: a hundred steps in a row differ.
Program DistinctSteps(int count)
{
    Program program;
    program.end = EndChoice::LeaveAsIs;
    for (int k = 0; k < count; ++k) {
        ProgramStep step;
        step.durationMs = kStepMs;
        // Neighbouring steps are 0.05 V apart, a hundred times the 5e-4 V that MeasureStepLateness
        // allows, so a line cannot match the step beside its own.
        step.voltage[0] = 1.0 + 0.05 * (k % 100);
        program.steps.push_back(step);
    }
    return program;
}

bool WaitIdle(const ProgramRunner &runner, int deadlineMs)
{
    // Idle does not say how the program ended, which is why the callers also compare the runner's
    // text.
    return BenchRig::WaitUntil([&] { return runner.CurrentState() == ProgramRunner::State::Idle; },
                               deadlineMs, 250);
}

} // namespace

StepRun RunSteps(int steps)
{
    StepRun run;
    run.stepMs = kStepMs;
    const Program program = DistinctSteps(steps);
    for (const ProgramStep &step : program.steps)
        run.volts.push_back(*step.voltage[0]);
    // The runner reads its clock first for the planned start.
    std::optional<Clock::time_point> first;
    ProgramRunner runner([&first] {
        const auto now = Clock::now();
        if (!first)
            first = now;
        return now;
    });
    run.fromNs = MonotonicNs();
    const int64_t cpu = ProcessCpuNs();
    if (!runner.Start(program)) {
        std::printf("  %s\n", runner.Text().c_str());
        return run;
    }
    // Relies on Start having read the clock: first is empty until then.
    run.plannedStartNs = ToNs(*first);
    // The program's nominal length plus 30 s: 10 steps get 40000 ms.
    run.ended = WaitIdle(runner, steps * int(kStepMs) + 30000);
    run.toNs = MonotonicNs();
    // CPU time of the whole process over wall time, so 0.5 is half of one core.
    run.cpuShare = double(ProcessCpuNs() - cpu) / double(run.toNs - run.fromNs);
    run.ended = run.ended && runner.Text() == "Program ended";
    std::printf("  %s\n", runner.Text().c_str());
    runner.Stop();
    return run;
}

// Walks the steps and the lines forward together. A matched line is used up, so one line cannot
// serve two steps, while a step without a match leaves the search start where it was for the next
// step. The lines have to be in order of arrival.
StepLateness MeasureStepLateness(const StepRun &run, const std::vector<SimLine> &lines)
{
    StepLateness lateness;
    size_t from = 0;
    for (size_t k = 0; k < run.volts.size(); ++k) {
        const int64_t planned = run.plannedStartNs + int64_t(k) * run.stepMs * 1'000'000;
        // Half a step early still counts, so that a step sent too soon shows as such.
        const int64_t earliest = planned - run.stepMs * 500'000;
        bool found = false;
        for (size_t j = from; j < lines.size() && !found; ++j) {
            const SimLine &line = lines[j];
            double volts = 0;
            // rfind with position 0 tests the start of the text alone, and substr(6) skips the six
            // characters of the prefix.
            if (line.atNs < earliest || line.text.rfind(kVoltagePrefix, 0) != 0 ||
                !TryStrToFloat(line.text.substr(6), volts) ||
                std::fabs(volts - run.volts[k]) > 5e-4)
                continue;
            // Negative for a line ahead of its plan: one that came 2 ms early gives -2.0.
            lateness.ms.push_back(double(line.atNs - planned) / 1e6);
            from = j + 1;
            found = true;
        }
        if (!found)
            ++lateness.missing;
    }
    return lateness;
}

SteppedClockRun RunOnSteppedClock(int steps, int dwellMs)
{
    SteppedClockRun run;
    run.steps = steps;
    run.dwellMs = dwellMs;
    // The offset between the runner's clock and the real one. It is only added to, so the runner's
    // clock does not go back. Like the other locals the lambdas capture by reference, it is
    // declared before the runner and so outlives it.
    Clock::duration ahead{};
    std::optional<Clock::time_point> first;
    std::vector<bool> seen(size_t(steps), false);
    ProgramRunner runner([&] {
        const auto now = Clock::now() + ahead;
        if (!first)
            first = now;
        return now;
    });
    // Said once a step has been sent: the clock jumps to dwellMs before the step's end.
    QObject::connect(&runner, &ProgramRunner::Changed, [&] {
        if (runner.CurrentState() != ProgramRunner::State::Running || !first)
            return;
        const size_t step = runner.CurrentStep();
        // Changed can come more than once within a step; the flag keeps a repeat from being
        // counted.
        if (step < seen.size() && !seen[step]) {
            seen[step] = true;
            // Stays 0 in a run of fewer than 100 steps.
            if (++run.stepsSeen == 100)
                run.rssAfter100KiB = ResidentKiB();
        }
        // With a dwell of 20 ms, step 0 jumps to 980 ms after the first reading and step 1 to 1980
        // ms.
        const auto target =
            *first + std::chrono::milliseconds(int64_t(step + 1) * kStepMs - dwellMs);
        const auto now = Clock::now() + ahead;
        if (target > now)
            ahead += target - now;
    });
    run.rssFromKiB = ResidentKiB();
    run.fromNs = MonotonicNs();
    if (!runner.Start(DistinctSteps(steps))) {
        std::printf("  %s\n", runner.Text().c_str());
        return run;
    }
    // Allows each step its dwell plus 200 ms, and 30 s on top: 100 steps of 20 ms get 52000 ms.
    run.ended =
        WaitIdle(runner, steps * (dwellMs + 200) + 30000) && runner.Text() == "Program ended";
    run.toNs = MonotonicNs();
    run.rssToKiB = ResidentKiB();
    std::printf("  %s\n", runner.Text().c_str());
    runner.Stop();
    return run;
}

// Each round ends either in one entry in trips or in one more missed, so the two add up to asked.
TripRun RunTrips(BenchRig &rig, SimProcess &sim, TRuleMonitor &monitor, int trips)
{
    TripRun run;
    run.rule = {1, RuleKind::CurrentAbove, 0.5, 1};
    run.asked = trips;
    monitor.DisarmAll();
    uint64_t samples = 0;
    bool lastBelow = false;
    SetSampleSink([&](const TSample &sample) {
        ++samples;
        const std::optional<double> amps = sample.Value(Quantity::IOut1);
        // An output that is off or unknown, or a sample without a current, does not count as below
        // the limit.
        lastBelow = sample.output.value_or(false) && amps && *amps < run.rule.limit;
    });
    std::vector<std::pair<int64_t, int64_t>> tripped; // the sample's routing, the signal
    const auto connection =
        QObject::connect(&monitor, &TRuleMonitor::Tripped, [&](const TTrip &trip) {
            tripped.emplace_back(ToNs(trip.monotonic), MonotonicNs());
        });
    rig.recordWrites = true;
    for (int t = 0; t < trips; ++t) {
        // 100 ohm keeps CH1 well below the limit; 1 ohm pushes it to its current setpoint.
        sim.Ask("load 1 100");
        if (!ControlState.OutputOn) {
            BenchRig::WaitUntil([] { return !PollWorkerAlive(); }, 5000);
            BenchRig::Handle([] { SwitchOutput(true); });
        }
        // Asks for a sample routed after this point, so that a reading left from the last round
        // cannot satisfy the wait.
        const uint64_t from = samples;
        if (!BenchRig::WaitUntil([&] { return samples > from && lastBelow; }, 15000)) {
            ++run.missed;
            continue;
        }
        monitor.Acknowledge();
        // Armed after the current was seen below the limit, so that the trip comes from the load
        // change that follows.
        monitor.Arm({run.rule});
        const size_t before = tripped.size();
        sim.Ask("load 1 1");
        if (!BenchRig::WaitUntil([&] { return tripped.size() > before; }, 15000) ||
            !BenchRig::WaitUntil([] { return !ControlState.OutputOn; }, 5000)) {
            ++run.missed;
            continue;
        }
        std::optional<int64_t> out0;
        for (const BenchRig::WrittenLine &line : rig.WrittenLines()) {
            // Lines written before this trip's signal, such as an earlier round's OUT0, are passed
            // over.
            if (line.text == "OUT0" && line.firstByteNs >= tripped.back().second) {
                out0 = line.firstByteNs;
                break;
            }
        }
        if (!out0) {
            ++run.missed;
            continue;
        }
        run.trips.push_back({tripped.back().first, tripped.back().second, *out0});
    }
    rig.recordWrites = false;
    // The handler and the sink refer to locals of this function, so both have to go before it
    // returns.
    QObject::disconnect(connection);
    SetSampleSink(nullptr);
    monitor.DisarmAll();
    sim.Ask("load 1 10");
    return run;
}

FileRead ReadLargestFile(int runs)
{
    FileRead read;
    const std::string text = LargestProgramFile();
    read.bytes = text.size();
    for (int run = 0; run < runs; ++run) {
        // A fresh vector per run, so no run gains from storage an earlier one allocated.
        std::vector<ProgramStep> steps;
        const Clock::time_point from = Clock::now();
        const std::string why = ReadProgramCsv(text, OutputMode::Independent, steps);
        read.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
        read.rows = steps.size();
        if (!why.empty())
            read.refused = why;
    }
    return read;
}
