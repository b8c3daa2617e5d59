// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/TrendFigures.h"

#include "bench/BenchRig.h"
#include "bench/Percentiles.h"
#include "bench/ProcessStats.h"
#include "bench/SimProcess.h"
#include "bench/SimRecords.h"
#include "bench/WireAnalysis.h"
#include "control/Init.h"
#include "control/SampleAssembly.h"
#include "ui/TrendWindow.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// A day of a supply whose load wanders: readings move, setpoints change now and then.
void FillDay(TSampleHistory &history)
{
    const auto now = Clock::now();
    const auto wallNow = std::chrono::system_clock::now();
    const size_t n = history.Capacity();
    for (size_t i = 0; i < n; ++i) {
        // Goes from oldest to newest: sample 0 lies n * 3 s back and the last one 3 s back, so the
        // history is filled in time order.
        const auto back = std::chrono::milliseconds(3000 * static_cast<long long>(n - i));
        TSample s;
        s.monotonic = now - back;
        s.wall = wallNow - back;
        const double phase = static_cast<double>(i) / 500.0;
        // Integer division makes a square wave: samples 0 to 3999 get 10.0, samples 4000 to 7999
        // get 12.0, then it is 10.0 again.
        const double vset1 = (i / 4000) % 2 ? 12.0 : 10.0;
        s.values = {vset1 - 0.01 * std::sin(phase),
                    0.5 + 0.2 * std::sin(phase * 1.3),
                    5.0 - 0.005 * std::cos(phase),
                    1.0 + 0.3 * std::cos(phase * 0.7),
                    vset1,
                    1.0,
                    5.0,
                    2.0};
        s.mode = OutputMode::Independent;
        s.output = true;
        history.Add(s);
    }
}

// Returns CPU time divided by wall time over the stretch, so 0.02 means 2 % of one core. The
// bounds go back through fromNs and toNs because the caller later uses them to pick out the query
// lines of this stretch.
double PollCpuShare(BenchRig &rig, int cycles, int64_t &fromNs, int64_t &toNs)
{
    const uint64_t cyclesFrom = rig.CyclesDone();
    fromNs = MonotonicNs();
    const int64_t cpu0 = ProcessCpuNs();
    // The target is relative to the cycles done on entry: with 7 done and 12 asked for, it waits
    // for 19. If the wait ends early, the share is still taken over the time that really passed.
    BenchRig::WaitUntil([&] { return rig.CyclesDone() >= cyclesFrom + uint64_t(cycles); },
                        cycles * 5000, 250);
    toNs = MonotonicNs();
    return double(ProcessCpuNs() - cpu0) / double(toNs - fromNs);
}

} // namespace

// Defined here because the header only forward-declares TTrendWindow, and unique_ptr needs the
// complete type to delete it.
TrendBench::TrendBench() = default;
// Members are destroyed in reverse order of declaration, so the window goes before the history it
// was built on.
TrendBench::~TrendBench() = default;

// Has to run before the other two measurements: it creates bench.window, which they dereference
// without a check, and fills the history they work on.
std::vector<Figure> MeasureDayOfHistoryMemory(TrendBench &bench)
{
    const long before = ResidentKiB();
    FillDay(bench.history);
    const long filled = ResidentKiB();
    bench.window = std::make_unique<TTrendWindow>(bench.history);
    bench.window->SetSpan(TrendSpan::All);
    bench.window->show();
    if (!QTest::qWaitForWindowExposed(bench.window.get()))
        std::printf("  (the trend window was not exposed)\n");
    // Painted on the screen's backing store, as a user would have it.
    bench.window->repaint();
    // Handles what the show and the repaint left queued, so that its memory is part of the last
    // reading.
    QApplication::processEvents();
    // Both figures subtract the same first reading, so the second one covers the samples and the
    // window together. The verdicts also ask for before > 0, so a first reading of 0 cannot pass.
    const long drawn = ResidentKiB();
    std::printf("  memory: %s at start, %s with %zu samples, %s with the window drawing them\n",
                MiB(before).c_str(), MiB(filled).c_str(), bench.history.Size(), MiB(drawn).c_str());
    // The window's share is mostly Qt Charts, fonts and backing stores, not the samples.
    return {Figure::Judged("resident memory for 24 h of history",
                           "+" + MiB(filled - before) + " for " +
                               std::to_string(bench.history.Size()) + " samples",
                           "-", "<= 20 MiB more", before > 0 && filled - before <= 20 * 1024),
            Figure::Judged("the same with the trend window open drawing it (span all)",
                           "+" + MiB(drawn - before), "-", "<= 20 MiB more",
                           before > 0 && drawn - before <= 20 * 1024)};
}

Figure MeasureFullDayRedraw(TrendBench &bench, int runs)
{
    const char *name = "redraw of the full-day plot, span all (offscreen)";
    std::vector<double> ms, dataMs;
    for (int i = 0; i < runs; ++i) {
        const int64_t t0 = MonotonicNs();
        bench.window->Redraw();
        // Splits each run in two: up to here only Redraw() has run, while the total also takes in
        // grab(), which renders the widget into a pixmap.
        const int64_t t1 = MonotonicNs();
        const QPixmap shown = bench.window->grab();
        ms.push_back((MonotonicNs() - t0) / 1e6);
        dataMs.push_back((t1 - t0) / 1e6);
        // Runs outside the timed part, so events left by one redraw are not charged to the next.
        QApplication::processEvents();
    }
    std::printf("  redraw: n=%zu min %.2f median %.2f max %.2f ms (series and table alone: median "
                "%.2f ms)\n",
                ms.size(), Percentile(ms, 0), Median(ms), Percentile(ms, 100), Median(dataMs));
    // The median decides the verdict, so a single slow run does not fail the figure; the maximum
    // is only reported.
    return Figure::Judged(name,
                          Fixed(Median(ms), 1) + " ms median of " + std::to_string(runs) +
                              " (max " + Fixed(Percentile(ms, 100), 1) + " ms)",
                          "-", "median <= 50 ms", !ms.empty() && Median(ms) <= 50);
}

std::vector<Figure> MeasurePollingWithTrendAndLog(TrendBench &bench, const std::string &simPath,
                                                  int cycles)
{
    std::vector<Figure> figures;
    const std::string cpuName = "panel CPU while polling, trend window on all after a day + log";
    const std::string spacingName =
        "query spacing within a poll cycle, trend window + log (median)";
    BenchRig rig;
    SimProcess sim;
    std::string error;
    QString reason;
    // The order matters: when the simulator does not start, || skips opening the rig. An empty
    // error is therefore taken to mean that the rig failed, and its reason is reported instead.
    if (!sim.Start(simPath, {"--link", rig.LinkPath()}, &error) || !rig.Open(&reason)) {
        const std::string why = error.empty() ? reason.toStdString() : error;
        figures.push_back(Figure::Unmeasured(cpuName, why, "0", "<= 2 %"));
        return figures;
    }
    sim.Ask("setpoints 12000 1000 5000 2000");
    sim.Ask("output on");
    BenchRig::Handle([] { InitCaptions(); });
    BenchRig::Handle([] { LinkSupply(true); });
    // One finished cycle proves that polling runs and keeps the work of linking out of the plain
    // stretch.
    if (!BenchRig::WaitUntil([&] { return rig.CyclesDone() >= 1; }, 15000)) {
        figures.push_back(Figure::Unmeasured(cpuName, "polling did not start", "0", "<= 2 %"));
        return figures;
    }

    std::printf("polling: %d cycles with nothing sampled\n", cycles);
    int64_t plainFrom = 0, plainTo = 0;
    // The baseline must be taken before the sink is set below; the same rig and simulator then
    // serve both stretches, so the two shares can be compared.
    const double plainShare = PollCpuShare(rig, cycles, plainFrom, plainTo);

    QTemporaryDir dir;
    TMeasurementLog log;
    const std::string logPath = dir.filePath("bench-log.csv").toStdString();
    log.Open(logPath, {}, nullptr);
    const size_t historyBefore = bench.history.Size();
    // The sink captures the local log by reference, so it must be removed before this function
    // returns. Each sample enters the history before the window is told of the change, so the
    // window can find it there.
    SetSampleSink([&](const TSample &sample) {
        bench.history.Add(sample);
        log.Append(sample);
        bench.window->SamplesChanged();
    });
    // The cycle under way when the sink came is not sampled; start on a whole one.
    const uint64_t warm = rig.CyclesDone() + 1;
    BenchRig::WaitUntil([&] { return rig.CyclesDone() >= warm; }, 15000, 250);
    std::printf("polling: %d cycles with the trend window on all and a log\n", cycles);
    int64_t trendFrom = 0, trendTo = 0;
    const double trendShare = PollCpuShare(rig, cycles, trendFrom, trendTo);
    // The sink goes first, so that no sample is appended to a closed log; the row count is read
    // while the log is still open.
    SetSampleSink(nullptr);
    const size_t rows = log.RowsWritten();
    log.Close();
    rig.Close();

    // Fetched once, after both stretches; the bounds noted by PollCpuShare then divide the lines
    // between them.
    const auto lines = FetchLines(sim);
    const auto plainGaps = QuerySpacingsMs(lines, kPollQueries, plainFrom, plainTo);
    const auto trendGaps = QuerySpacingsMs(lines, kPollQueries, trendFrom, trendTo);
    std::printf("  CPU: %s without, %s with; %zu log rows; history %zu -> %zu samples\n",
                Percent(plainShare).c_str(), Percent(trendShare).c_str(), rows, historyBefore,
                bench.history.Size());
    std::printf("  poll spacing without: n=%zu median %.2f p99 %.2f ms; with: n=%zu median %.2f "
                "p99 %.2f ms\n",
                plainGaps.size(), Median(plainGaps), Percentile(plainGaps, 99), trendGaps.size(),
                Median(trendGaps), Percentile(trendGaps, 99));
    figures.push_back(Figure::Judged(cpuName,
                                     Percent(trendShare) + " of a core over " +
                                         std::to_string(cycles) + " cycles (" +
                                         Percent(plainShare) + " without, same run)",
                                     "0", "<= 2 %", trendShare <= 0.02));
    // Needs at least 50 gaps as well as the median, so a few well-spaced queries are not enough to
    // pass.
    figures.push_back(
        Figure::Judged(spacingName,
                       Fixed(Median(trendGaps), 1) + " ms (n=" + std::to_string(trendGaps.size()) +
                           ", p99 " + Fixed(Percentile(trendGaps, 99), 1) + " ms; without " +
                           Fixed(Median(plainGaps), 1) + " ms)",
                       "300 ms", "<= 306 ms", trendGaps.size() >= 50 && Median(trendGaps) <= 306));
    return figures;
}
