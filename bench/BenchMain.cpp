// SPDX-License-Identifier: GPL-3.0-or-later
// psu_bench: the panel's timing, CPU and memory figures and the setpoint storm, measured
// against psu_bench_sim (psusim in a process of its own) over a pseudo-terminal.

#include "bench/BenchFigures.h"
#include "bench/BenchPhases.h"
#include "bench/StartupFigure.h"
#include "bench/WaitFigures.h"
#include "control/Init.h"
#include "sim/EscapedText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

// Runs the whole benchmark: it starts the simulated supply, opens the panel's port on it, goes
// through the phases, fetches the simulator's records, and only then computes and prints the
// figures. The phases depend on their order: links and idle waits come before polling, the storm
// needs the polling still running, and the countdown ends it by silencing the supply. A missed
// target shows only in the printed verdict. The exit status is 0 for a completed run, 1 when it
// could not be carried out and 2 for a refused option.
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

// Finds a helper program in the directory of argv[0]: "/opt/b/psu_bench" and "psu_bench_sim" give
// "/opt/b/psu_bench_sim".
std::string Beside(const char *argv0, const char *name)
{
    return (QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath() + "/" + name).toStdString();
}

bool ParseOptions(int argc, char **argv, Options &options)
{
    // Set before the loop, so --sim and --startup can replace them.
    options.sim = Beside(argv[0], "psu_bench_sim");
    options.startup = Beside(argv[0], "psu_bench_startup");
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Every option takes a value, so this is tested before the name: a last argument standing
        // alone is reported as lacking its value, even when the name is unknown.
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

// Other work on the machine shows in every timing figure; the run says how busy it was.
std::string LoadAverage()
{
    // If the file cannot be read the three strings stay empty and only the core count is shown;
    // the run goes on.
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen + " on " +
           std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
}

// One event for the records file. Events from the panel and from the simulator are sorted together
// by ns, so both must be stamped on the same clock.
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
    // A reply is placed at its last byte, with the distance back to its first: bytes from 5.0 ms
    // to 14.6 ms read "first byte 9.6 ms before".
    for (const SimReply &reply : replies)
        stamps.push_back(
            {reply.lastNs, "sim sent  " + reply.kind + " " + std::to_string(reply.number) + " " +
                               reply.text + " (first byte " +
                               Fixed((reply.lastNs - reply.firstNs) / 1e6, 1) + " ms before)"});
    // Stable, so events with equal stamps keep the order they were added in: the panel's, then the
    // lines received, then the replies.
    std::stable_sort(stamps.begin(), stamps.end(),
                     [](const Stamp &a, const Stamp &b) { return a.ns < b.ns; });
    std::ofstream out(path);
    // Times in the file count from the earliest event, in milliseconds. The test keeps front()
    // from being called on an empty vector.
    const int64_t origin = stamps.empty() ? 0 : stamps.front().ns;
    for (const Stamp &stamp : stamps)
        out << Fixed((stamp.ns - origin) / 1e6, 3) << "  " << stamp.what << "\n";
}

// Everything the panel's side stamped, for WriteRecords.
std::vector<Stamp> RunStamps(const BenchRig &rig, const PollingPhase &polling,
                             const StormPhase &storm)
{
    // Clicked texts and chunks are recorded only with --records, the same condition under which
    // Run calls this.
    std::vector<Stamp> stamps;
    for (const auto &[ns, text] : storm.clickedTexts)
        stamps.push_back({ns, "click     Edit5 " + text});
    for (const auto &s : polling.shown)
        stamps.push_back({s.atNs, "shown     " + s.text});
    for (const auto &s : storm.shown)
        stamps.push_back({ToNs(s.at), "shown     Edit" + std::to_string(static_cast<int>(s.field)) +
                                          " " + s.text});
    for (const auto &t : rig.restarts)
        stamps.push_back({ToNs(t), "routed    ninth reply"});
    for (const auto &chunk : rig.chunks)
        stamps.push_back({ToNs(chunk.at), "chunk     " + psusim::EscapeBytes(chunk.bytes) +
                                              " -> count " + std::to_string(chunk.countAfter)});
    stamps.push_back({polling.fromNs, "mark      polling measured from here"});
    stamps.push_back({polling.toNs, "mark      polling measured to here"});
    stamps.push_back({storm.fromNs, "mark      storm starts"});
    // The last click, not storm.toNs, which lies later, after the wait for the supply to settle.
    stamps.push_back({storm.lastClickNs, "mark      storm ends"});
    return stamps;
}

int Run(const Options &options)
{
    BenchRig rig;
    rig.recordChunks = !options.records.empty();
    ThreadLabels labels;
    // Each Note comes right after the step that brings up the thread it names: here the UI thread,
    // the serial one after Open, the poll worker within RunPolling. Moving a call would put the
    // name on the wrong thread.
    labels.Note("UI thread (and Qt)");
    SimProcess sim;
    std::string error;
    // The simulator must be up before rig.Open: it is given the link path by which the panel then
    // reaches it.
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
    const std::string loadBefore = LoadAverage();
    std::printf("load average at start: %s\n", loadBefore.c_str());

    const LinksPhase links = RunLinks(options.links);
    const double idleShare = RunIdleWaits(options.idleWaits);
    const std::vector<Figure> waits = MeasureWaitFigures(3);
    // The storm and the countdown both build on running polling, so without it the run ends here
    // and prints no figures.
    const std::optional<PollingPhase> polling = RunPolling(rig, sim, labels, options.cycles);
    if (!polling) {
        std::fprintf(stderr, "psu_bench: polling did not start\n");
        return 1;
    }
    const StormPhase storm = RunStorm(rig, sim, options.stormSeconds, !options.records.empty());
    const bool countdownRan = RunCountdown(rig, sim);

    // Fetched while the simulator still runs, because it holds these records and Stop ends it.
    const auto lines = FetchLines(sim);
    const auto replies = FetchReplies(sim);
    const auto refused = FetchRefused(sim);
    rig.Close();
    sim.Stop();
    const std::string loadAfter = LoadAverage();
    if (!options.records.empty())
        WriteRecords(options.records, lines, replies, RunStamps(rig, *polling, storm));

    std::printf("\nmeasurements\n");
    std::vector<Figure> figures;
    // 200 gaps at 8 a cycle take 25 cycles. The default of 26 gives 208; with --cycles 24 there
    // are 192, and the figure misses its target.
    figures.push_back(
        QuerySpacingFigure(QuerySpacingsMs(lines, kPollQueries, polling->fromNs, polling->toNs),
                           "poll", "a poll cycle", 200));
    figures.push_back(QuerySpacingFigure(
        QuerySpacingsMs(lines, kLinkQueries, links.fromNs, links.toNs), "link", "a link", 1));
    figures.push_back(RestartFigure(rig, lines, replies));
    figures.push_back(FieldLatencyFigure(*polling, replies));
    figures.push_back(PollingCpuFigure(*polling, labels));
    PrintLinksCpu(links);
    figures.push_back(IdleCpuFigure(idleShare, options.idleWaits));
    figures.push_back(CountdownCpuFigure(rig.panel, countdownRan));
    figures.push_back(MemoryFigure(*polling));
    figures.push_back(StormFigure(storm, options.stormSeconds, lines, refused));
    figures.push_back(MeasureStartup(options.startup, options.startupRuns));
    // Measured early, before polling began, but listed last.
    figures.insert(figures.end(), waits.begin(), waits.end());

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
    // Line buffering brings out each progress line as it is printed, also when stdout goes to a
    // file or a pipe, where it would otherwise wait for a full buffer.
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
