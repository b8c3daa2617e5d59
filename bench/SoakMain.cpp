// SPDX-License-Identifier: GPL-3.0-or-later
// psu_soak: polls psusim (the real executable, in its own process) for a number of cycles and
// reports what went over the line and whether memory, threads or descriptors grew.

#include "bench/BenchRig.h"
#include "bench/ProcessStats.h"
#include "bench/SimProcess.h"
#include "control/Init.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace {

struct Options
{
    std::string psusim;
    long cycles = 300;
};

// Figures of this process alone; the simulator runs in its own process and does not count towards
// them.
struct Snapshot
{
    long rssKiB = 0;
    int threads = 0;
    int fds = 0;

    static Snapshot Take() { return {ResidentKiB(), ThreadCount(), OpenFdCount()}; }
};

// Options come as name and value pairs, so a name at the end of the line is an error. A cycle
// count of zero or less also returns false, which main answers with the usage text.
bool ParseOptions(int argc, char **argv, Options &options)
{
    // The default is found relative to this executable, not the working directory:
    // /b/bench/psu_soak gives /b/bench/../sim/psusim.
    options.psusim = (QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + "/../sim/psusim")
                         .toStdString();
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "psu_soak: %s needs a value\n", name.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (name == "--cycles")
            options.cycles = std::stol(value);
        else if (name == "--psusim")
            options.psusim = value;
        else {
            std::fprintf(stderr, "psu_soak: unknown option %s\n", name.c_str());
            return false;
        }
    }
    return options.cycles > 0;
}

// Returns 0 when every check passes and 1 for a failed set-up or a failed check. The order
// matters: simulator, port, link, output on, measured cycles, output off, close.
int Run(const Options &options)
{
    BenchRig rig;
    SimProcess sim;
    std::string error;
    // Start returns once the simulator has printed its slave path, so it is already running when
    // rig.Open is tried.
    if (!sim.Start(options.psusim, {"--link", rig.LinkPath()}, &error)) {
        std::fprintf(stderr, "psu_soak: %s\n", error.c_str());
        return 1;
    }
    QString reason;
    if (!rig.Open(&reason)) {
        std::fprintf(stderr, "psu_soak: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    BenchRig::Handle([] { InitCaptions(); });
    // Link (psusim starts with its output off), then switch the output on: the poll chain.
    BenchRig::Handle([] { LinkSupply(true); });
    BenchRig::Handle([] { ToggleOutput(); });
    // The first cycle is left out of the measurement, so what polling allocates as it starts
    // belongs to the baseline and not to the growth.
    if (!BenchRig::WaitUntil([&] { return rig.CyclesDone() >= 1; }, 15000)) {
        std::fprintf(stderr, "psu_soak: polling did not start\n");
        return 1;
    }
    // Start and end are taken in the same state: polling, one cycle just completed.
    const Snapshot start = Snapshot::Take();
    const uint64_t firstCycle = rig.CyclesDone();
    // The counter already stands at one or more here, so the target is relative: with firstCycle 1
    // and 300 cycles it is 301.
    const uint64_t target = firstCycle + static_cast<uint64_t>(options.cycles);
    uint64_t reported = firstCycle;
    while (rig.CyclesDone() < target) {
        const uint64_t before = rig.CyclesDone();
        // The 15 s limit applies to the wait for each next cycle, not to the whole run. A stall
        // leaves the loop instead of returning, so the summary is still printed with the cycles
        // that were reached.
        if (!BenchRig::WaitUntil([&] { return rig.CyclesDone() > before; }, 15000, 100)) {
            std::printf("polling stopped after %llu cycles\n",
                        (unsigned long long)(rig.CyclesDone() - firstCycle));
            break;
        }
        // Compares with the last reported count rather than testing for a multiple of 50, so a
        // report still comes if the counter moves by more than one between looks.
        if (rig.CyclesDone() - reported >= 50) {
            reported = rig.CyclesDone();
            std::printf("  %llu cycles, RSS %ld KiB\n", (unsigned long long)(reported - firstCycle),
                        ResidentKiB());
            std::fflush(stdout);
        }
    }
    const Snapshot end = Snapshot::Take();
    const uint64_t cycles = rig.CyclesDone() - firstCycle;

    BenchRig::Handle([] { ToggleOutput(); }); // output off
    // Gives the poll worker up to 5 s to end before the totals are read and the port is closed.
    BenchRig::WaitUntil([] { return !PollWorkerAlive(); }, 5000);
    const uint64_t replies = rig.RepliesRouted(), lines = rig.LinesSent();
    // Copied before rig.Close, together with the counters above, so the verdict rests on the state
    // at the end of polling.
    const std::vector<std::string> errorBoxes = rig.panel.errorBoxes;
    const bool timedOut = rig.panel.messagesShows > 0;
    rig.Close();
    sim.Stop();
    // Printed for comparison only; the verdict uses start and end.
    const Snapshot closed = Snapshot::Take();

    const long growth = end.rssKiB - start.rssKiB;
    // The figures are in KiB, so 1024 is the 1 MiB named in the summary. A shrinking RSS gives a
    // negative growth and passes.
    const bool memoryOk = growth <= 1024;
    const bool threadsOk = end.threads <= start.threads;
    const bool fdsOk = end.fds <= start.fds;
    std::printf("cycles done       %llu of %ld\n", (unsigned long long)cycles, options.cycles);
    std::printf("replies routed    %llu\n", (unsigned long long)replies);
    std::printf("lines sent        %llu\n", (unsigned long long)lines);
    std::printf("RSS               start %ld KiB, end %ld KiB, growth %ld KiB\n", start.rssKiB,
                end.rssKiB, growth);
    std::printf("threads           start %d, end %d (after closing the port %d)\n", start.threads,
                end.threads, closed.threads);
    std::printf("descriptors       start %d, end %d (after closing the port %d)\n", start.fds,
                end.fds, closed.fds);
    std::printf("send failures     %zu, timeout countdown %s\n", errorBoxes.size(),
                timedOut ? "ran" : "did not run");
    std::printf("growth <= 1 MiB   %s\n", memoryOk ? "yes" : "NO");
    std::printf("no thread leak    %s\n", threadsOk ? "yes" : "NO");
    std::printf("no fd leak        %s\n", fdsOk ? "yes" : "NO");
    // Flat memory is not enough: a run that stalled after 120 of 300 cycles fails here, as does
    // one with an error box or a timeout countdown.
    const bool ok = cycles == static_cast<uint64_t>(options.cycles) && memoryOk && threadsOk &&
                    fdsOk && errorBoxes.empty() && !timedOut;
    std::printf("soak              %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering makes each progress line appear at once even when stdout is a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: psu_soak [--cycles N] [--psusim PATH]\n");
        return 2;
    }
    try {
        return Run(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "psu_soak: %s\n", e.what());
        return 1;
    }
}
