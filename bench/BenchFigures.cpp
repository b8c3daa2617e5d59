// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/BenchFigures.h"

#include "bench/Percentiles.h"

#include <cmath>
#include <cstdio>

namespace {

// The storm's lines, from its first click until the supply had settled. The line before it
// comes along as context: a flush may follow a query sent just before.
std::vector<SimLine> StormLines(const std::vector<SimLine> &lines, const StormPhase &storm)
{
    std::vector<SimLine> stormLines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool inside = lines[i].atNs >= storm.fromNs && lines[i].atNs <= storm.toNs;
        // Needs the lines in time order. With a storm from 100 and lines at 40, 80 and 120, the
        // line at 80 is context because its successor is the first inside; the one at 40 is
        // dropped.
        const bool context = i + 1 < lines.size() && lines[i].atNs < storm.fromNs &&
                             lines[i + 1].atNs >= storm.fromNs;
        if (inside || context)
            stormLines.push_back(lines[i]);
    }
    return stormLines;
}

// Did a poll reply put an older value into the field between the last click and the flush that
// followed it?
void PrintShowingBeforeTheLastFlush(const StormPhase &storm, const std::vector<SimLine> &lines)
{
    // 0 stands for no VSET1: line after the last click; then an Edit5 showing at any time after
    // that click counts.
    int64_t firstFlushAfter = 0;
    for (const SimLine &line : lines) {
        if (line.atNs > storm.lastClickNs && line.text.rfind("VSET1:", 0) == 0) {
            firstFlushAfter = line.atNs;
            break;
        }
    }
    // One showing is enough to report, so the search ends at the first.
    for (const auto &s : storm.shown) {
        if (s.field == Field::Edit5 && ToNs(s.at) > storm.lastClickNs &&
            (firstFlushAfter == 0 || ToNs(s.at) < firstFlushAfter)) {
            std::printf("    a VSET1? reply showed %s in Edit5 after the last click, before "
                        "its flush\n",
                        s.text.c_str());
            break;
        }
    }
}

// Clicks only step up: an Edit5 text below the one before it was put back by a VSET1? reply
// carrying what the supply had, undoing the clicks since the last flush.
void PrintPutBacks(const StormPhase &storm)
{
    int putBack = 0;
    long undone = 0;
    // -1 marks that no text has been seen yet, so the first Edit5 text is not compared with
    // anything.
    double previous = -1;
    for (const auto &s : storm.shown) {
        if (s.field != Field::Edit5)
            continue;
        // The text must be a number: stod throws otherwise, and main then ends the run with status
        // 1.
        const double value = std::stod(s.text);
        if (previous >= 0 && value < previous) {
            ++putBack;
            // A click counts as 0.001: a fall from 12.345 to 12.340 is 5 clicks undone. Rounding
            // is needed because the difference of two doubles can land just beside the whole
            // number.
            undone += std::lround((previous - value) * 1000);
        }
        // Also set after a fall, so the next text is measured from the value put back and the same
        // fall is not counted twice.
        previous = value;
    }
    std::printf("  storm: Edit5 put back by a VSET1? reply %d times, undoing %ld clicks\n", putBack,
                undone);
}

} // namespace

// The median decides, so a few late queries show in p99 and max without missing the target. Fewer
// gaps than `enough` miss it whatever their median: with 200 asked for, 199 gaps of exactly 300 ms
// do not meet it.
Figure QuerySpacingFigure(const std::vector<double> &gapsMs, const std::string &kind,
                          const std::string &within, size_t enough)
{
    std::printf("  %s spacing: n=%zu min %.2f median %.2f p99 %.2f max %.2f ms\n", kind.c_str(),
                gapsMs.size(), Percentile(gapsMs, 0), Median(gapsMs), Percentile(gapsMs, 99),
                Percentile(gapsMs, 100));
    return Figure::Judged("query spacing within " + within + " (median)",
                          Ms(Median(gapsMs)) + " (n=" + std::to_string(gapsMs.size()) + ", p99 " +
                              Ms(Percentile(gapsMs, 99)) + ")",
                          "300 ms", "<= 306 ms", gapsMs.size() >= enough && Median(gapsMs) <= 306);
}

// Measures each restart from two starting points, the moment the ninth reply was routed and its
// last byte on the line. Only the first is judged; the second contains the burst silence as well
// and is given for comparison.
Figure RestartFigure(const BenchRig &rig, const std::vector<SimLine> &lines,
                     const std::vector<SimReply> &replies)
{
    std::vector<int64_t> restartsNs;
    // The rig keeps time points while the simulator's records hold nanoseconds; both must be on
    // one scale before they are matched.
    for (const auto &t : rig.restarts)
        restartsNs.push_back(ToNs(t));
    const RestartDelays restarts = MeasureRestarts(restartsNs, lines, replies);
    std::printf("  restart, from the ninth reply routed: n=%zu median %.2f p99 %.2f max %.2f ms\n",
                restarts.routedMs.size(), Median(restarts.routedMs),
                Percentile(restarts.routedMs, 99), Percentile(restarts.routedMs, 100));
    std::printf("  restart, from its last byte on the line: n=%zu median %.2f max %.2f ms "
                "(includes the 100 ms burst silence)\n",
                restarts.lineMs.size(), Median(restarts.lineMs), Percentile(restarts.lineMs, 100));
    // A run without any restart must not count as met, hence the test for an empty list beside the
    // median.
    return Figure::Judged(
        "cycle's ninth reply (routed) -> next cycle's first query (median)",
        Ms(Median(restarts.routedMs)) + " (n=" + std::to_string(restarts.routedMs.size()) +
            ", max " + Ms(Percentile(restarts.routedMs, 100)) + "; from its last byte " +
            Ms(Median(restarts.lineMs)) + ")",
        "200 ms", "<= 210 ms", !restarts.routedMs.empty() && Median(restarts.routedMs) <= 210);
}

// Matches what the fields showed during the polling phase with the replies the simulator sent. The
// delay runs across two processes, from the simulator's stamp to the panel's.
Figure FieldLatencyFigure(const PollingPhase &polling, const std::vector<SimReply> &replies)
{
    const FieldLatencies latency = MeasureFieldLatencies(polling.shown, replies);
    std::printf("  reply last byte -> field: n=%zu unmatched %zu min %.2f median %.2f p99 %.2f "
                "max %.2f ms\n",
                latency.ms.size(), latency.unmatched, Percentile(latency.ms, 0), Median(latency.ms),
                Percentile(latency.ms, 99), Percentile(latency.ms, 100));
    // All four conditions must hold: at least 100 samples, both limits kept, and no unmatched
    // showing. A single unmatched one misses the target even when every delay is short.
    return Figure::Judged("reply's last byte on the line -> its field shows it",
                          "median " + Ms(Median(latency.ms)) + ", p99 " +
                              Ms(Percentile(latency.ms, 99)) +
                              " (n=" + std::to_string(latency.ms.size()) + ", unmatched " +
                              std::to_string(latency.unmatched) + ")",
                          "100 ms (burst silence)", "median <= 105 ms, p99 <= 120 ms",
                          latency.ms.size() >= 100 && latency.unmatched == 0 &&
                              Median(latency.ms) <= 105 && Percentile(latency.ms, 99) <= 120);
}

// The verdict rests on the CPU share of the whole process. The shares per thread, taken from the
// readings at both ends of the phase, are only printed, to tell which thread used the time.
Figure PollingCpuFigure(const PollingPhase &polling, const ThreadLabels &labels)
{
    const double wallNs = double(polling.toNs - polling.fromNs);
    std::printf("  panel CPU while polling, per thread over %.1f s:\n", wallNs / 1e9);
    PrintThreadShares(polling.threadsFrom, polling.threadsTo, wallNs, labels);
    return Figure::Judged("panel CPU while polling (process, psusim apart)",
                          Percent(polling.cpuShare) + " of a core over " +
                              std::to_string(polling.cyclesMeasured) + " cycles",
                          "0", "<= 2 %", polling.cpuShare <= 0.02);
}

void PrintLinksCpu(const LinksPhase &links)
{
    std::printf("  panel CPU during the links (UI thread in WaitRepeated(300, 1)): %s of a core\n",
                Percent(links.cpuShare).c_str());
}

Figure IdleCpuFigure(double share, int waits)
{
    return Figure::Judged("panel CPU during WaitTicks(500)",
                          Percent(share) + " of a core over " + std::to_string(waits) + " waits",
                          "0", "<= 2 %", share <= 0.02);
}

Figure CountdownCpuFigure(const TimedPanel &panel, bool countdownRan)
{
    const std::string name = "panel CPU during the timeout countdown";
    // Returns before the stamps are read: without a countdown there is no stretch between them to
    // divide by.
    if (!countdownRan)
        return Figure::Unmeasured(name, "the countdown did not run", "0", "<= 2 %");
    const double wallNs = ToNs(panel.messagesShownAt) - ToNs(panel.queryingShownAt);
    // CPU nanoseconds over wall nanoseconds, both taken at the same two moments: 0.1 s of CPU in a
    // 5 s countdown is 0.02, which still meets the 2 % target.
    const double share = double(panel.cpuAtMessagesShown - panel.cpuAtQueryingShown) / wallNs;
    return Figure::Judged(name, Percent(share) + " of a core over " + Fixed(wallNs / 1e9, 2) + " s",
                          "0", "<= 2 %", share <= 0.02);
}

Figure MemoryFigure(const PollingPhase &polling)
{
    // The number of the last cycle measured: starting after cycle 1 with 26 measured, the second
    // reading is labelled cycle 27.
    const uint64_t cyclesTo = polling.cyclesFrom + polling.cyclesMeasured;
    std::printf("  RSS %ld KiB after cycle %llu, %ld KiB after cycle %llu\n", polling.rssFromKiB,
                (unsigned long long)polling.cyclesFrom, polling.rssToKiB,
                (unsigned long long)cyclesTo);
    const long growth = polling.rssToKiB - polling.rssFromKiB;
    // The sizes are in KiB, so the limits are 60 * 1024 = 61440 for the total and 1024 for the
    // growth. Memory that shrank gives a negative growth, which passes.
    return Figure::Judged("resident memory while polling",
                          MiB(polling.rssToKiB) + " after " + std::to_string(cyclesTo) +
                              " cycles, growth " + Fixed(growth / 1024.0, 3) + " MiB over " +
                              std::to_string(polling.cyclesMeasured) + " cycles",
                          "-", "<= 60 MiB, growth <= 1 MiB",
                          polling.rssToKiB <= 60 * 1024 && growth <= 1024);
}

Figure StormFigure(const StormPhase &storm, int seconds, const std::vector<SimLine> &lines,
                   const std::vector<std::string> &refused)
{
    // Only the lines are cut down to the storm. The refused list covers the whole run, so a
    // command refused in an earlier phase also makes the figure miss.
    const std::vector<SimLine> stormLines = StormLines(lines, storm);
    const WireVerdict wire = CheckPollWire(stormLines, "VSET1:");
    std::printf("  storm: %d clicks in %d s, %zu lines (%zu setpoint lines) in %.1f s, %zu broken, "
                "%zu out of order, %zu refused by psusim over the whole run\n",
                storm.clicks, seconds, wire.lines, wire.setpointLines,
                (storm.toNs - storm.fromNs) / 1e9, wire.broken, wire.outOfOrder, refused.size());
    // About one query every 300 ms while the chain runs.
    const size_t queries = wire.lines - wire.setpointLines;
    // Whole periods of 300 ms, with three queries of slack: a stretch of 11.5 s has 38 due, and 34
    // or fewer bring the message. It explains a bad run and has no part in the verdict.
    const size_t expected = size_t((storm.toNs - storm.fromNs) / 300'000'000);
    if (queries + 3 < expected)
        std::printf("    polling stopped during the storm: %zu queries where about %zu were due\n",
                    queries, expected);
    for (const std::string &example : wire.examples)
        std::printf("    %s\n", example.c_str());
    // At most five are printed; the full count is in the line above.
    for (size_t i = 0; i < refused.size() && i < 5; ++i)
        std::printf("    refused '%s'\n", refused[i].c_str());
    PrintShowingBeforeTheLastFlush(storm, stormLines);
    PrintPutBacks(storm);
    // "?" when the simulator's values could not be read at the end of the phase. This text is only
    // shown; whether the value arrived is decided by storm.reached.
    const std::string supplyHas =
        storm.simValues ? Fixed(storm.simValues->millivolts1 / 1000.0, 3) : std::string("?");
    std::printf("  storm: last value clicked %s, psusim has %s, field shows %s, last "
                "VSET1 line %s\n",
                storm.lastClicked.c_str(), supplyHas.c_str(), storm.fieldAfter.c_str(),
                wire.lastSetpoint.c_str());
    // One broken line, one out of order or one refused command is enough to miss; there is no
    // tolerance.
    const bool wireWhole = wire.broken == 0 && wire.outOfOrder == 0 && refused.empty();
    return Figure::Judged(
        "the wire under a setpoint storm (100 clicks/s while polling)",
        std::to_string(wire.broken + wire.outOfOrder) + " broken or interleaved of " +
            std::to_string(wire.lines) + " lines; last value clicked " + storm.lastClicked +
            (storm.reached ? " reached" : " did NOT reach") + " psusim (" + supplyHas + ")",
        "-", "0 broken or interleaved; last value reaches psusim", wireWhole && storm.reached);
}
