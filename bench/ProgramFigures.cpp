// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ProgramFigures.h"

#include "bench/Percentiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// Turns the records of the benchmark's phases into judged rows of the result table. Each figure
// function first rules out a run that cannot be measured and returns an unmeasured row for it;
// otherwise it computes its statistics, formats them and compares them with the target. Step
// timing and trips also print a detail line to standard output while their rows are built. Times
// arrive in nanoseconds and memory in KiB, and both are converted only for display or comparison.
constexpr size_t kDriftSteps = 10;

double Mean(std::vector<double>::const_iterator from, std::vector<double>::const_iterator to)
{
    return from == to ? 0 : std::accumulate(from, to, 0.0) / double(to - from);
}

// The sample form, dividing by n - 1: {1, 2, 3} gives 1. Fewer than two values have no scatter to
// estimate and give 0.
double StandardDeviation(const std::vector<double> &values)
{
    if (values.size() < 2)
        return 0;
    const double mean = Mean(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(values.size() - 1));
}

// Shows how many steps yielded a lateness beside how many the program had, so that gaps are
// visible in the row.
std::string Count(const StepLateness &lateness, const StepRun &run)
{
    return "n=" + std::to_string(lateness.ms.size()) + " of " + std::to_string(run.volts.size()) +
           " steps";
}

// The least-squares line through the lateness against the step's index: its rise from the
// first step to the last, in ms.
double FittedRiseMs(const std::vector<double> &ms)
{
    // For {1, 2, 3} the slope is 2 / 2 = 1 ms a step, and over the two intervals the rise is 2 ms.
    // A single sample leaves sxx at 0 and gives no rise.
    const double n = double(ms.size());
    const double meanX = (n - 1) / 2, meanY = Mean(ms.begin(), ms.end());
    double sxy = 0, sxx = 0;
    for (size_t k = 0; k < ms.size(); ++k) {
        sxy += (double(k) - meanX) * (ms[k] - meanY);
        sxx += (double(k) - meanX) * (double(k) - meanX);
    }
    return sxx > 0 ? sxy / sxx * (n - 1) : 0;
}

std::string SignedMs(double ms)
{
    // Only the plus is added here, since a negative number brings its own minus from the
    // formatting.
    return (ms >= 0 ? "+" : "") + Ms(ms);
}

std::string SignedMiB(long kib)
{
    return (kib >= 0 ? "+" : "") + MiB(kib);
}

} // namespace

std::vector<Figure> StepTimingFigures(const std::string &how, const StepRun &run,
                                      const StepLateness &lateness, double medianTargetMs)
{
    const std::string latenessName =
        "program step's planned start -> its first line at psusim, " + how;
    const std::string driftName = "program drift, " + how + " (mean of last 10 steps - first 10)";
    const std::string latenessTarget = "median <= " + Fixed(medianTargetMs, 0) + " ms";
    // Twenty samples are the least for which the first ten and the last ten do not overlap.
    if (lateness.ms.size() < 2 * kDriftSteps) {
        const std::string why = Count(lateness, run) + (run.ended ? "" : ", program not ended");
        return {Figure::Unmeasured(latenessName, why, "0", latenessTarget),
                Figure::Unmeasured(driftName, why, "0", "no drift")};
    }
    const std::vector<double> &ms = lateness.ms;
    const double median = Median(ms), max = Percentile(ms, 100);
    // Positive when the program runs later at its end than at its start. The limit below uses the
    // standard error of a difference between two means of ten: a deviation of 4 ms allows 3 * 4 *
    // sqrt(0.2), about 5.4 ms, while 1 ms would allow only 1.3, so the 2 ms minimum applies.
    const double drift =
        Mean(ms.end() - kDriftSteps, ms.end()) - Mean(ms.begin(), ms.begin() + kDriftSteps);
    // The steps' lateness scatters (with the output on, by where in the poll cycle each step
    // falls): a drift within three standard errors of that scatter, or 2 ms, is none.
    const double tolerance =
        std::max(2.0, 3 * StandardDeviation(ms) * std::sqrt(2.0 / double(kDriftSteps)));
    std::printf("  %s: lateness min %.1f median %.1f p90 %.1f max %.1f ms; first 10 %.1f, last 10 "
                "%.1f ms mean\n",
                how.c_str(), Percentile(ms, 0), median, Percentile(ms, 90), max,
                Mean(ms.begin(), ms.begin() + kDriftSteps), Mean(ms.end() - kDriftSteps, ms.end()));
    // Missing steps contribute no lateness, so the remaining ones could look good by themselves.
    // Both verdicts therefore also require that no step is missing and that the program ended.
    const bool whole = lateness.missing == 0 && run.ended;
    return {Figure::Judged(latenessName,
                           "median " + Ms(median) + ", max " + Ms(max) + " (" +
                               Count(lateness, run) + " of 1 s)",
                           "0", latenessTarget, whole && median <= medianTargetMs),
            Figure::Judged(driftName,
                           SignedMs(drift) + " over " + std::to_string(ms.size()) +
                               " steps (fitted line: " + SignedMs(FittedRiseMs(ms)) +
                               " first to last)",
                           "0", "no drift (within +-" + Ms(tolerance) + ", the steps' scatter)",
                           whole && std::fabs(drift) <= tolerance)};
}

Figure TripFigure(const TripRun &run, const std::vector<SimLine> &lines)
{
    const std::string name = "stop rule trip: crossing sample's reply routed -> first byte of OUT0";
    const std::string floor = "500 ms (the output action's wait)";
    const std::string target = "median <= 50 ms";
    if (run.trips.empty())
        return Figure::Unmeasured(name, "no trip of " + std::to_string(run.asked), floor, target);
    // Each trip is split at the moment the rule tripped: sample at 0, tripped at 3 ms and OUT0 at
    // 504 ms give 3 queued, 501 in the action and 504 in total. The medians are taken separately,
    // so the two parts need not add up to the median total.
    std::vector<double> total, queued, action, received;
    for (const TripTimes &t : run.trips) {
        total.push_back((t.out0Ns - t.sampleNs) / 1e6);
        queued.push_back((t.trippedNs - t.sampleNs) / 1e6);
        action.push_back((t.out0Ns - t.trippedNs) / 1e6);
        // Takes the first OUT0 the simulator logged at or after the panel wrote its own, which
        // relies on the lines being in time order and on both processes stamping from the same
        // clock. A trip without such a line is left out of this median, which is why its sample
        // count is printed separately.
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const SimLine &line) {
            return line.text == "OUT0" && line.atNs >= t.out0Ns;
        });
        if (at != lines.end())
            received.push_back((at->atNs - t.out0Ns) / 1e6);
    }
    const double median = Median(total);
    std::printf("  trips: %zu of %d (missed %d); total min %.1f median %.1f max %.1f ms; psusim "
                "had OUT0 %.1f ms (median of %zu) after its first byte was written\n",
                run.trips.size(), run.asked, run.missed, Percentile(total, 0), median,
                Percentile(total, 100), Median(received), received.size());
    return Figure::Judged(name,
                          Ms(median) + " median (n=" + std::to_string(total.size()) + ", max " +
                              Ms(Percentile(total, 100)) + "): routing -> Tripped " +
                              Ms(Median(queued)) + ", Tripped -> OUT0 (the output action) " +
                              Ms(Median(action)) +
                              ", of which its deliberate 500 ms wait with the poll silenced, " +
                              Ms(Median(action) - 500) + " beyond it",
                          floor, target, run.missed == 0 && median <= 50);
}

Figure ProgramCpuFigure(const StepRun &run, int rulesArmed)
{
    const std::string name = "panel CPU while polling, a program running and " +
                             std::to_string(rulesArmed) + " rules armed (process, psusim apart)";
    const double seconds = (run.toNs - run.fromNs) / 1e9;
    // A program that did not end gives no verdict, since its window would not cover the steps
    // named in the row.
    if (!run.ended)
        return Figure::Unmeasured(name, "the program did not end", "0", "<= 2 %");
    // The share is a fraction of one core, so 0.02 is the 2 % of the target.
    return Figure::Judged(name,
                          Percent(run.cpuShare) + " of a core over " + Fixed(seconds, 1) + " s (" +
                              std::to_string(run.volts.size()) + " steps of 1 s)",
                          "0", "<= 2 %", run.cpuShare <= 0.02);
}

Figure SteppedClockMemoryFigure(const SteppedClockRun &run)
{
    const std::string name = "resident memory growth over a " + std::to_string(run.steps) +
                             "-step program (1 s steps on a bench-driven clock, " +
                             std::to_string(run.dwellMs) + " ms real each; polling, 3 rules armed)";
    // A starting reading of 0 means memory could not be read, and growth counted from it would be
    // meaningless.
    if (!run.ended || run.rssFromKiB <= 0)
        return Figure::Unmeasured(
            name, "the program did not end (" + std::to_string(run.stepsSeen) + " steps seen)", "-",
            "<= 1 MiB");
    // In KiB, so the limit of 1024 below is 1 MiB: from 10240 to 10752 is 512, shown as "+0.50
    // MiB". Memory that shrank gives a negative growth, which passes.
    const long growth = run.rssToKiB - run.rssFromKiB;
    // Growth after step 100 is shown separately to tell early allocation from continuing growth;
    // the clause is dropped when no reading was taken there.
    const std::string after100 =
        run.rssAfter100KiB > 0
            ? "; " + SignedMiB(run.rssToKiB - run.rssAfter100KiB) + " after step 100"
            : std::string();
    // The growth counts as met only if every step asked for was seen, as a shorter run would have
    // had less time to grow.
    return Figure::Judged(name,
                          SignedMiB(growth) + " (" + MiB(run.rssFromKiB) + " -> " +
                              MiB(run.rssToKiB) + ", " + std::to_string(run.stepsSeen) +
                              " steps seen in " + Fixed((run.toNs - run.fromNs) / 1e9, 1) + " s" +
                              after100 + ")",
                          "-", "<= 1 MiB", run.stepsSeen == size_t(run.steps) && growth <= 1024);
}

Figure FileReadFigure(const FileRead &read)
{
    const std::string name = "largest program file read on the UI thread (" +
                             std::to_string(read.rows) + " rows, " + MiB(long(read.bytes / 1024)) +
                             ")";
    if (!read.refused.empty() || read.ms.empty())
        return Figure::Unmeasured(name, "refused: " + read.refused, "-", "max <= 200 ms");
    std::vector<double> sorted = read.ms;
    std::sort(sorted.begin(), sorted.end());
    // The middle element after sorting: index 2 of five reads. With an even number it is the upper
    // of the two middle ones, not their average.
    const double median = sorted[sorted.size() / 2];
    // The slowest read decides the verdict, because one long read is enough to hold up the UI
    // thread; the median is only shown.
    return Figure::Judged(name,
                          "median " + Ms(median) + ", max " + Ms(sorted.back()) + " of " +
                              std::to_string(sorted.size()),
                          "-", "max <= 200 ms", sorted.back() <= 200);
}
