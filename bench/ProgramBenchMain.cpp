// SPDX-License-Identifier: GPL-3.0-or-later
// psu_bench_program: the step program's timing and the stop rules' trip latency, CPU and memory,
// against psu_bench_sim over a pseudo-terminal, and the time to read the largest program file, in
// a process of its own so that its memory starts clean.
//   psu_bench_program --sim PATH [--steps N] [--trips N] [--memory-steps N] [--memory-step-ms MS]

#include "bench/BenchRig.h"
#include "bench/ProgramFigures.h"
#include "bench/ProgramPhases.h"
#include "bench/SimProcess.h"
#include "bench/SimRecords.h"
#include "control/Init.h"
#include "program/RuleMonitor.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Options
{
    std::string sim;
    int steps = 100;        // per program on the real clock, output off and then on
    int trips = 5;          // of the current rule
    int memorySteps = 1000; // on the bench-driven clock
    int memoryStepMs = 20;  // real time each of those steps holds
};

bool ParseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--sim") && more)
            options.sim = argv[++i];
        else if (!std::strcmp(argv[i], "--steps") && more)
            options.steps = std::max(20, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--trips") && more)
            options.trips = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--memory-steps") && more)
            options.memorySteps = std::max(100, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--memory-step-ms") && more)
            options.memoryStepMs = std::clamp(std::atoi(argv[++i]), 1, 999);
        else
            return false;
    }
    return !options.sim.empty();
}

// Rules that the programs' readings never reach: looked at on every sample, tripping none.
std::vector<TStopRule> QuietRules()
{
    return {{1, RuleKind::CurrentAbove, 4.0, 1},
            {2, RuleKind::VoltageAbove, 30.0, 1},
            {1, RuleKind::PowerAbove, 100.0, 1}};
}

int Run(const Options &options)
{
    BenchRig rig;
    SimProcess sim;
    std::string error;
    if (!sim.Start(options.sim, {"--link", rig.LinkPath()}, &error)) {
        std::fprintf(stderr, "psu_bench_program: %s\n", error.c_str());
        return 1;
    }
    sim.Ask("setpoints 12000 1000 5000 2000");
    QString reason;
    if (!rig.Open(&reason)) {
        std::fprintf(stderr, "psu_bench_program: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    BenchRig::Handle([] { InitCaptions(); });
    BenchRig::Handle([] { LinkSupply(true); });
    if (!ControlState.Linked) {
        std::fprintf(stderr, "psu_bench_program: the link did not complete\n");
        return 1;
    }
    TRuleMonitor monitor;

    std::printf("program: %d steps of 1 s with the output off\n", options.steps);
    const StepRun off = RunSteps(options.steps);

    std::printf("program: %d steps of 1 s with the output on, polling, %zu rules armed\n",
                options.steps, QuietRules().size());
    BenchRig::Handle([] { SwitchOutput(true); });
    BenchRig::WaitUntil([&] { return rig.CyclesDone() >= 1; }, 15000, 250);
    monitor.Arm(QuietRules());
    const StepRun on = RunSteps(options.steps);

    std::printf("program: %d steps of 1 s on a bench-driven clock, %d ms real each\n",
                options.memorySteps, options.memoryStepMs);
    const SteppedClockRun memory = RunOnSteppedClock(options.memorySteps, options.memoryStepMs);

    std::printf("trips: %d of a CH1 current rule, psusim's load pushed across it\n", options.trips);
    const TripRun trips = RunTrips(rig, sim, monitor, options.trips);

    std::printf("program file: the largest the panel takes, read 5 times\n");
    const FileRead file = ReadLargestFile(5);

    const auto lines = FetchLines(sim);
    rig.Close();
    sim.Stop();

    std::printf("\nmeasurements\n");
    std::vector<Figure> figures =
        StepTimingFigures("output off", off, MeasureStepLateness(off, lines), 20);
    for (Figure &figure : StepTimingFigures("output on", on, MeasureStepLateness(on, lines), 310))
        figures.push_back(std::move(figure));
    figures.push_back(TripFigure(trips, lines));
    figures.push_back(ProgramCpuFigure(on, int(QuietRules().size())));
    figures.push_back(SteppedClockMemoryFigure(memory));
    figures.push_back(FileReadFigure(file));
    std::printf("figures (name | value | floor | target | verdict)\n");
    for (const Figure &figure : figures)
        std::printf("%s\n", figure.Line().c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: psu_bench_program --sim PATH [--steps N] [--trips N] "
                             "[--memory-steps N] [--memory-step-ms MS]\n");
        return 2;
    }
    try {
        return Run(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "psu_bench_program: %s\n", e.what());
        return 1;
    }
}
