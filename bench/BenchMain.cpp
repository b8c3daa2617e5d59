// SPDX-License-Identifier: GPL-3.0-or-later
// psu_bench: the panel's timing, CPU and memory figures and the setpoint storm, measured
// against psu_bench_sim (psusim in a process of its own) over a pseudo-terminal.

#include "bench/BenchRig.h"
#include "bench/Figure.h"
#include "bench/Percentiles.h"
#include "bench/ProcessStats.h"
#include "bench/SimProcess.h"
#include "bench/SimRecords.h"
#include "bench/WireAnalysis.h"
#include "control/Init.h"
#include "sim/EscapedText.h"
#include "tests/support/ChildProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace {

struct Options
{
    std::string sim;
    std::string startup;
    int links = 4;      // links with the output off, for the link spacing
    int idleWaits = 10; // WaitTicks(500) in a row for the idle CPU
    int cycles = 26;    // measured poll cycles: 8 spacings and 8 field showings each
    int stormSeconds = 8;
    int startupRuns = 7;
    std::string records; // when set, everything recorded goes to this file
};

std::string Beside(const char *argv0, const char *name)
{
    return (QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath() + "/" + name).toStdString();
}

bool ParseOptions(int argc, char **argv, Options &options)
{
    options.sim = Beside(argv[0], "psu_bench_sim");
    options.startup = Beside(argv[0], "psu_bench_startup");
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "psu_bench: %s needs a value\n", name.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (name == "--sim")
            options.sim = value;
        else if (name == "--startup")
            options.startup = value;
        else if (name == "--links")
            options.links = std::stoi(value);
        else if (name == "--cycles")
            options.cycles = std::stoi(value);
        else if (name == "--storm-seconds")
            options.stormSeconds = std::stoi(value);
        else if (name == "--startup-runs")
            options.startupRuns = std::stoi(value);
        else if (name == "--records")
            options.records = value;
        else {
            std::fprintf(stderr, "psu_bench: unknown option %s\n", name.c_str());
            return false;
        }
    }
    return true;
}

std::string Ms(double ms)
{
    return Fixed(ms, 1) + " ms";
}

// Other work on the machine shows in every timing figure; the run says how busy it was.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen + " on " +
           std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
}

struct Stamp
{
    int64_t ns;
    std::string what;
};

// Everything the run recorded, in time order, for reading a miss afterwards.
void WriteRecords(const std::string &path, const std::vector<SimLine> &lines,
                  const std::vector<SimReply> &replies, std::vector<Stamp> stamps)
{
    for (const SimLine &line : lines)
        stamps.push_back({line.atNs, "sim got   " + line.text});
    for (const SimReply &reply : replies)
        stamps.push_back(
            {reply.lastNs, "sim sent  " + reply.kind + " " + std::to_string(reply.number) + " " +
                               reply.text + " (first byte " +
                               Fixed((reply.lastNs - reply.firstNs) / 1e6, 1) + " ms before)"});
    std::stable_sort(stamps.begin(), stamps.end(),
                     [](const Stamp &a, const Stamp &b) { return a.ns < b.ns; });
    std::ofstream out(path);
    const int64_t origin = stamps.empty() ? 0 : stamps.front().ns;
    for (const Stamp &stamp : stamps)
        out << Fixed((stamp.ns - origin) / 1e6, 3) << "  " << stamp.what << "\n";
}
std::string Percent(double share)
{
    return Fixed(100.0 * share, 2) + " %";
}
std::string MiB(long kib)
{
    return Fixed(kib / 1024.0, 2) + " MiB";
}

// Which thread a tid is, from the moment it first appeared.
class ThreadLabels
{
public:
    void Note(const std::string &label)
    {
        std::vector<int> fresh;
        for (const ThreadCpu &thread : ThreadCpuTimes()) {
            if (!labels_.count(thread.tid))
                fresh.push_back(thread.tid);
        }
        std::sort(fresh.begin(), fresh.end());
        for (size_t i = 0; i < fresh.size(); ++i)
            labels_[fresh[i]] = fresh.size() == 1 ? label : label + " #" + std::to_string(i + 1);
    }
    std::string Of(int tid) const
    {
        const auto it = labels_.find(tid);
        return it == labels_.end() ? "other" : it->second;
    }

private:
    std::map<int, std::string> labels_;
};

void PrintThreadShares(const std::vector<ThreadCpu> &before, const std::vector<ThreadCpu> &after,
                       double wallNs, const ThreadLabels &labels)
{
    std::map<int, int64_t> start;
    for (const ThreadCpu &thread : before)
        start[thread.tid] = thread.cpuNs;
    for (const ThreadCpu &thread : after) {
        const int64_t used = thread.cpuNs - start[thread.tid];
        std::printf("    thread %-7d %-28s %8.1f ms  %s of a core\n", thread.tid,
                    labels.Of(thread.tid).c_str(), used / 1e6, Percent(used / wallNs).c_str());
    }
}

// One start-up run takes well under a second; a run stuck for this long gives no reading.
constexpr std::chrono::seconds kStartupDeadline{60};

// Runs the start-up executable a few times; each run prints "startup <ms> <ms-from-spawn>".
Figure MeasureStartup(const Options &options)
{
    const std::string name = "start-up: process start -> main window shown (offscreen)";
    const std::string floor = "-", target = "<= 300 ms median";
    if (::access(options.startup.c_str(), X_OK) != 0)
        return Figure::Unmeasured(name,
                                  "psu_bench_startup not built: the build has no psu_ui "
                                  "with TForm1 yet",
                                  floor, target);
    std::vector<double> fromStart, fromSpawn;
    for (int run = 0; run < options.startupRuns; ++run) {
        ChildProcess::Options launch;
        launch.out = ChildProcess::Stream::Pipe;
        launch.err = ChildProcess::Stream::Null;
        launch.environment = {"PSU_BENCH_SPAWN_NS=" + std::to_string(MonotonicNs()),
                              "QT_QPA_PLATFORM=offscreen"};
        ChildProcess child;
        const bool started = child.Start(options.startup, {}, launch);
        const std::string output = started ? child.ReadStdoutToEnd(kStartupDeadline) : "";
        child.WaitForEnd(kStartupDeadline);
        double a = 0, b = 0;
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
    const double median = Median(fromStart);
    return Figure::Judged(name,
                          Ms(median) + " median of " + std::to_string(fromStart.size()) +
                              " (from spawn " + Ms(Median(fromSpawn)) + ")",
                          floor, target, median <= 300);
}

int Run(const Options &options)
{
    BenchRig rig;
    rig.recordChunks = !options.records.empty();
    ThreadLabels labels;
    labels.Note("UI thread (and Qt)");
    SimProcess sim;
    std::string error;
    if (!sim.Start(options.sim, {"--link", rig.LinkPath()}, &error)) {
        std::fprintf(stderr, "psu_bench: %s\n", error.c_str());
        return 1;
    }
    sim.Ask("setpoints 12000 1000 5000 2000");
    QString reason;
    if (!rig.Open(&reason)) {
        std::fprintf(stderr, "psu_bench: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    labels.Note("serial reader/writer");
    BenchRig::Handle([] { InitCaptions(); });
    std::vector<Figure> figures;
    std::vector<Stamp> stamps;
    const std::string loadBefore = LoadAverage();
    std::printf("load average at start: %s\n", loadBefore.c_str());

    // Links with the supply's output off: each ends by switching the output off.
    std::printf("links: %d with the output off\n", options.links);
    const int64_t linksFrom = MonotonicNs();
    const int64_t linksCpu = ProcessCpuNs();
    for (int i = 0; i < options.links; ++i) {
        BenchRig::Handle([] { LinkSupply(); });
        BenchRig::Serve(200);
    }
    const int64_t linksTo = MonotonicNs();
    const double linkShare = double(ProcessCpuNs() - linksCpu) / double(linksTo - linksFrom);

    // The UI thread waiting in WaitTicks(500) with nothing else to do.
    std::printf("idle waits: %d x WaitTicks(500)\n", options.idleWaits);
    int64_t cpu0 = ProcessCpuNs(), wall0 = MonotonicNs();
    for (int i = 0; i < options.idleWaits; ++i)
        BenchRig::Handle([] { WaitTicks(500); });
    const double idleShare = double(ProcessCpuNs() - cpu0) / double(MonotonicNs() - wall0);

    // A link with the output on starts the poll chain; cycle 1 warms up, then measure.
    std::printf("polling: link with the output on, then %d measured cycles\n", options.cycles);
    sim.Ask("output on");
    BenchRig::Handle([] { LinkSupply(); });
    if (!BenchRig::WaitUntil([&] { return rig.CyclesDone() >= 1; }, 15000)) {
        std::fprintf(stderr, "psu_bench: polling did not start\n");
        return 1;
    }
    labels.Note("poll worker");
    rig.panel.shown.reserve(size_t(options.cycles) * 16 + 64);
    rig.restarts.reserve(size_t(options.cycles) + 8);
    const uint64_t cyclesFrom = rig.CyclesDone();
    const long rssFrom = ResidentKiB();
    const auto threadsFrom = ThreadCpuTimes();
    rig.panel.recording = true;
    rig.recordRestarts = true;
    const int64_t pollFrom = MonotonicNs();
    cpu0 = ProcessCpuNs();
    BenchRig::WaitUntil([&] { return rig.CyclesDone() >= cyclesFrom + options.cycles; },
                        options.cycles * 5000, 250);
    const int64_t pollTo = MonotonicNs();
    const double pollShare = double(ProcessCpuNs() - cpu0) / double(pollTo - pollFrom);
    const auto threadsTo = ThreadCpuTimes();
    const long rssTo = ResidentKiB();
    const uint64_t cyclesMeasured = rig.CyclesDone() - cyclesFrom;
    rig.recordRestarts = false;
    std::vector<Showing> pollShown;
    for (const auto &s : rig.panel.shown)
        pollShown.push_back({ToNs(s.at), s.text});
    rig.panel.shown.clear();

    // The setpoint storm: UpDown1 up, 100 clicks a second, on the UI thread while polling.
    std::printf("storm: UpDown1 up every 10 ms for %d s\n", options.stormSeconds);
    int clicks = 0;
    QTimer storm;
    storm.setTimerType(Qt::PreciseTimer);
    storm.setInterval(10);
    QObject::connect(&storm, &QTimer::timeout, [&] {
        ++clicks;
        BenchRig::Handle([] { UpDownClick(1, true); });
        if (!options.records.empty())
            stamps.push_back(
                {MonotonicNs(), "click     Edit5 " + rig.panel.FieldText(Field::Edit5)});
    });
    const int64_t stormFrom = MonotonicNs();
    storm.start();
    BenchRig::Serve(options.stormSeconds * 1000);
    storm.stop();
    const int64_t lastClickNs = MonotonicNs();
    const std::string lastClicked = rig.panel.FieldText(Field::Edit5);
    const int wantedMv = int(std::lround(std::stod(lastClicked) * 1000));
    const bool reached = BenchRig::WaitUntil(
        [&] {
            const auto values = FetchValues(sim);
            return values && values->millivolts1 == wantedMv;
        },
        8000, 250);
    BenchRig::Serve(3500); // one more cycle, so the field shows the supply's value again
    const int64_t stormTo = MonotonicNs();
    const auto stormValues = FetchValues(sim);
    const std::string fieldAfter = rig.panel.FieldText(Field::Edit5);
    std::vector<TimedPanel::FieldShown> stormShown = rig.panel.shown;
    rig.panel.recording = false;

    // The supply falls silent during a poll started afresh (the storm left OpCode at the
    // spinner's code, which arms no reply guard): the timeout countdown runs.
    std::printf("countdown: output off and on, then the supply falls silent\n");
    BenchRig::Handle([] { BitBtn4Click(); });
    BenchRig::WaitUntil([] { return !PollWorkerAlive(); }, 5000);
    BenchRig::Handle([] { BitBtn4Click(); });
    const uint64_t cyclesBefore = rig.CyclesDone();
    BenchRig::WaitUntil([&] { return rig.CyclesDone() > cyclesBefore; }, 8000);
    sim.Ask("silent on");
    const bool countdownRan =
        BenchRig::WaitUntil([&] { return rig.panel.messagesShows > 0; }, 20000, 250);
    sim.Ask("silent off");
    BenchRig::WaitUntil([] { return !PollWorkerAlive(); }, 5000);

    // Records.
    const auto lines = FetchLines(sim);
    const auto replies = FetchReplies(sim);
    const auto refused = FetchRefused(sim);
    rig.Close();
    sim.Stop();
    const std::string loadAfter = LoadAverage();
    if (!options.records.empty()) {
        for (const auto &s : pollShown)
            stamps.push_back({s.atNs, "shown     " + s.text});
        for (const auto &s : stormShown)
            stamps.push_back(
                {ToNs(s.at),
                 "shown     Edit" + std::to_string(static_cast<int>(s.field)) + " " + s.text});
        for (const auto &t : rig.restarts)
            stamps.push_back({ToNs(t), "routed    ninth reply"});
        for (const auto &chunk : rig.chunks)
            stamps.push_back({ToNs(chunk.at), "chunk     " + psusim::EscapeBytes(chunk.bytes) +
                                                  " -> count " + std::to_string(chunk.countAfter)});
        stamps.push_back({pollFrom, "mark      polling measured from here"});
        stamps.push_back({pollTo, "mark      polling measured to here"});
        stamps.push_back({stormFrom, "mark      storm starts"});
        stamps.push_back({lastClickNs, "mark      storm ends"});
        WriteRecords(options.records, lines, replies, stamps);
    }

    // ---- Figures ------------------------------------------------------------------------
    std::printf("\nmeasurements\n");
    const auto pollGaps = QuerySpacingsMs(lines, kPollQueries, pollFrom, pollTo);
    const auto linkGaps = QuerySpacingsMs(lines, kLinkQueries, linksFrom, linksTo);
    std::printf("  poll spacing: n=%zu min %.2f median %.2f p99 %.2f max %.2f ms\n",
                pollGaps.size(), Percentile(pollGaps, 0), Median(pollGaps),
                Percentile(pollGaps, 99), Percentile(pollGaps, 100));
    std::printf("  link spacing: n=%zu min %.2f median %.2f p99 %.2f max %.2f ms\n",
                linkGaps.size(), Percentile(linkGaps, 0), Median(linkGaps),
                Percentile(linkGaps, 99), Percentile(linkGaps, 100));
    figures.push_back(
        Figure::Judged("query spacing within a poll cycle (median)",
                       Ms(Median(pollGaps)) + " (n=" + std::to_string(pollGaps.size()) + ", p99 " +
                           Ms(Percentile(pollGaps, 99)) + ")",
                       "300 ms", "<= 306 ms", pollGaps.size() >= 200 && Median(pollGaps) <= 306));
    figures.push_back(
        Figure::Judged("query spacing within a link (median)",
                       Ms(Median(linkGaps)) + " (n=" + std::to_string(linkGaps.size()) + ", p99 " +
                           Ms(Percentile(linkGaps, 99)) + ")",
                       "300 ms", "<= 306 ms", !linkGaps.empty() && Median(linkGaps) <= 306));

    std::vector<int64_t> restartsNs;
    for (const auto &t : rig.restarts)
        restartsNs.push_back(ToNs(t));
    const RestartDelays restarts = MeasureRestarts(restartsNs, lines, replies);
    std::printf("  restart, from the ninth reply routed: n=%zu median %.2f p99 %.2f max %.2f ms\n",
                restarts.routedMs.size(), Median(restarts.routedMs),
                Percentile(restarts.routedMs, 99), Percentile(restarts.routedMs, 100));
    std::printf("  restart, from its last byte on the line: n=%zu median %.2f max %.2f ms "
                "(includes the 100 ms burst silence)\n",
                restarts.lineMs.size(), Median(restarts.lineMs), Percentile(restarts.lineMs, 100));
    figures.push_back(Figure::Judged(
        "cycle's ninth reply (routed) -> next cycle's first query (median)",
        Ms(Median(restarts.routedMs)) + " (n=" + std::to_string(restarts.routedMs.size()) +
            ", max " + Ms(Percentile(restarts.routedMs, 100)) + "; from its last byte " +
            Ms(Median(restarts.lineMs)) + ")",
        "200 ms", "<= 210 ms", !restarts.routedMs.empty() && Median(restarts.routedMs) <= 210));

    const FieldLatencies latency = MeasureFieldLatencies(pollShown, replies);
    std::printf("  reply last byte -> field: n=%zu unmatched %zu min %.2f median %.2f p99 %.2f "
                "max %.2f ms\n",
                latency.ms.size(), latency.unmatched, Percentile(latency.ms, 0), Median(latency.ms),
                Percentile(latency.ms, 99), Percentile(latency.ms, 100));
    figures.push_back(Figure::Judged(
        "reply's last byte on the line -> its field shows it",
        "median " + Ms(Median(latency.ms)) + ", p99 " + Ms(Percentile(latency.ms, 99)) +
            " (n=" + std::to_string(latency.ms.size()) + ", unmatched " +
            std::to_string(latency.unmatched) + ")",
        "100 ms (burst silence)", "median <= 105 ms, p99 <= 120 ms",
        latency.ms.size() >= 100 && latency.unmatched == 0 && Median(latency.ms) <= 105 &&
            Percentile(latency.ms, 99) <= 120));

    std::printf("  panel CPU while polling, per thread over %.1f s:\n", (pollTo - pollFrom) / 1e9);
    PrintThreadShares(threadsFrom, threadsTo, double(pollTo - pollFrom), labels);
    figures.push_back(Figure::Judged("panel CPU while polling (process, psusim apart)",
                                     Percent(pollShare) + " of a core over " +
                                         std::to_string(cyclesMeasured) + " cycles",
                                     "0", "<= 2 %", pollShare <= 0.02));

    const double countdownWall =
        countdownRan ? ToNs(rig.panel.messagesShownAt) - ToNs(rig.panel.queryingShownAt) : 0;
    const double countdownShare =
        countdownRan
            ? double(rig.panel.cpuAtMessagesShown - rig.panel.cpuAtQueryingShown) / countdownWall
            : 0;
    std::printf("  panel CPU during the links (UI thread in WaitRepeated(300, 1)): %s of a core\n",
                Percent(linkShare).c_str());
    figures.push_back(Figure::Judged("panel CPU during WaitTicks(500)",
                                     Percent(idleShare) + " of a core over " +
                                         std::to_string(options.idleWaits) + " waits",
                                     "0", "<= 2 %", idleShare <= 0.02));
    if (countdownRan)
        figures.push_back(Figure::Judged("panel CPU during the timeout countdown",
                                         Percent(countdownShare) + " of a core over " +
                                             Fixed(countdownWall / 1e9, 2) + " s",
                                         "0", "<= 2 %", countdownShare <= 0.02));
    else
        figures.push_back(Figure::Unmeasured("panel CPU during the timeout countdown",
                                             "the countdown did not run", "0", "<= 2 %"));

    std::printf("  RSS %ld KiB after cycle %llu, %ld KiB after cycle %llu\n", rssFrom,
                (unsigned long long)cyclesFrom, rssTo,
                (unsigned long long)(cyclesFrom + cyclesMeasured));
    figures.push_back(Figure::Judged(
        "resident memory while polling",
        MiB(rssTo) + " after " + std::to_string(cyclesFrom + cyclesMeasured) + " cycles, growth " +
            Fixed((rssTo - rssFrom) / 1024.0, 3) + " MiB over " + std::to_string(cyclesMeasured) +
            " cycles",
        "-", "<= 60 MiB, growth <= 1 MiB", rssTo <= 60 * 1024 && rssTo - rssFrom <= 1024));

    // The storm's lines, from its first click until the supply had settled.
    // The line before it comes along as context: a flush may follow a query sent just before.
    std::vector<SimLine> stormLines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool inside = lines[i].atNs >= stormFrom && lines[i].atNs <= stormTo;
        const bool context =
            i + 1 < lines.size() && lines[i].atNs < stormFrom && lines[i + 1].atNs >= stormFrom;
        if (inside || context)
            stormLines.push_back(lines[i]);
    }
    const WireVerdict wire = CheckPollWire(stormLines, "VSET1:");
    std::printf("  storm: %d clicks in %d s, %zu lines (%zu setpoint lines) in %.1f s, %zu broken, "
                "%zu out of order, %zu refused by psusim over the whole run\n",
                clicks, options.stormSeconds, wire.lines, wire.setpointLines,
                (stormTo - stormFrom) / 1e9, wire.broken, wire.outOfOrder, refused.size());
    // About one query every 300 ms while the chain runs.
    const size_t queries = wire.lines - wire.setpointLines;
    const size_t expected = size_t((stormTo - stormFrom) / 300'000'000);
    if (queries + 3 < expected)
        std::printf("    polling stopped during the storm: %zu queries where about %zu were due\n",
                    queries, expected);
    for (const std::string &example : wire.examples)
        std::printf("    %s\n", example.c_str());
    for (size_t i = 0; i < refused.size() && i < 5; ++i)
        std::printf("    refused '%s'\n", refused[i].c_str());
    // Did a poll reply put an older value into the field between the last click and the
    // flush that followed it?
    int64_t firstFlushAfter = 0;
    for (const SimLine &line : stormLines) {
        if (line.atNs > lastClickNs && line.text.rfind("VSET1:", 0) == 0) {
            firstFlushAfter = line.atNs;
            break;
        }
    }
    for (const auto &s : stormShown) {
        if (s.field == Field::Edit5 && ToNs(s.at) > lastClickNs &&
            (firstFlushAfter == 0 || ToNs(s.at) < firstFlushAfter)) {
            std::printf("    a VSET1? reply showed %s in Edit5 after the last click, before "
                        "its flush\n",
                        s.text.c_str());
            break;
        }
    }
    // Clicks only step up: an Edit5 text below the one before it was put back by a VSET1?
    // reply carrying what the supply had, undoing the clicks since the last flush.
    int putBack = 0;
    long undone = 0;
    double previous = -1;
    for (const auto &s : stormShown) {
        if (s.field != Field::Edit5)
            continue;
        const double value = std::stod(s.text);
        if (previous >= 0 && value < previous) {
            ++putBack;
            undone += std::lround((previous - value) * 1000);
        }
        previous = value;
    }
    std::printf("  storm: Edit5 put back by a VSET1? reply %d times, undoing %ld clicks\n", putBack,
                undone);
    const std::string supplyHas =
        stormValues ? Fixed(stormValues->millivolts1 / 1000.0, 3) : std::string("?");
    std::printf("  storm: last value clicked %s, psusim has %s, field shows %s, last "
                "VSET1 line %s\n",
                lastClicked.c_str(), supplyHas.c_str(), fieldAfter.c_str(),
                wire.lastSetpoint.c_str());
    const bool wireWhole = wire.broken == 0 && wire.outOfOrder == 0 && refused.empty();
    figures.push_back(Figure::Judged(
        "the wire under a setpoint storm (100 clicks/s while polling)",
        std::to_string(wire.broken + wire.outOfOrder) + " broken or interleaved of " +
            std::to_string(wire.lines) + " lines; last value clicked " + lastClicked +
            (reached ? " reached" : " did NOT reach") + " psusim (" + supplyHas + ")",
        "-", "0 broken or interleaved; last value reaches psusim", wireWhole && reached));

    figures.push_back(MeasureStartup(options));

    std::printf("\nload average at start: %s; after the polling: %s\n", loadBefore.c_str(),
                loadAfter.c_str());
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
    if (!ParseOptions(argc, argv, options))
        return 2;
    try {
        return Run(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "psu_bench: %s\n", e.what());
        return 1;
    }
}
