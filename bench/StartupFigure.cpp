// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/StartupFigure.h"

#include "bench/Percentiles.h"
#include "bench/ProcessStats.h"
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// One start-up run takes well under a second; a run stuck for this long gives no reading.
constexpr std::chrono::seconds kStartupDeadline{60};

} // namespace

// Launches program runs times, one after another, and reads two times from the output of each. A
// single run without a reading makes the whole figure unmeasured, so a median never rests on fewer
// runs than were asked for.
Figure MeasureStartup(const std::string &program, int runs)
{
    const std::string name = "start-up: process start -> main window shown (offscreen)";
    const std::string floor = "-", target = "<= 300 ms median";
    if (::access(program.c_str(), X_OK) != 0)
        return Figure::Unmeasured(name,
                                  "psu_bench_startup not built: the build has no psu_ui "
                                  "with TForm1 yet",
                                  floor, target);
    std::vector<double> fromStart, fromSpawn;
    for (int run = 0; run < runs; ++run) {
        ChildProcess::Options launch;
        launch.out = ChildProcess::Stream::Pipe;
        launch.err = ChildProcess::Stream::Null;
        // The stamp is taken just before the launch and handed over in the environment, which
        // gives the child a starting point that includes the cost of spawning it.
        launch.environment = {"PSU_BENCH_SPAWN_NS=" + std::to_string(MonotonicNs()),
                              "QT_QPA_PLATFORM=offscreen"};
        ChildProcess child;
        const bool started = child.Start(program, {}, launch);
        const std::string output = started ? child.ReadStdoutToEnd(kStartupDeadline) : "";
        child.WaitForEnd(kStartupDeadline);
        double a = 0, b = 0;
        // Both numbers must parse: "startup 180 172.4" gives a = 180 and b = 172.4, while "startup
        // 180" is rejected and quoted in the reason.
        if (!started || std::sscanf(output.c_str(), "startup %lf %lf", &a, &b) != 2) {
            return Figure::Unmeasured(name, "psu_bench_startup gave no reading: '" + output + "'",
                                      floor, target);
        }
        fromStart.push_back(a);
        fromSpawn.push_back(b);
    }
    std::printf("  start-up runs (ms from /proc starttime, 10 ms ticks):");
    for (double v : fromStart)
        std::printf(" %.0f", v);
    std::printf("\n  start-up runs (ms from spawn):");
    for (double v : fromSpawn)
        std::printf(" %.1f", v);
    std::printf("\n");
    // Only the time from process start is judged; the one from spawn is just shown. Runs of 180,
    // 190 and 400 ms have a median of 190 and pass despite the slow one.
    const double median = Median(fromStart);
    return Figure::Judged(name,
                          Ms(median) + " median of " + std::to_string(fromStart.size()) +
                              " (from spawn " + Ms(Median(fromSpawn)) + ")",
                          floor, target, median <= 300);
}
