// SPDX-License-Identifier: GPL-3.0-or-later
// psu_bench_remote: the SCPI socket's figures against psu_bench_sim over a pseudo-terminal, the
// clients on threads of their own speaking plain TCP on loopback, in a process of its own.
//   psu_bench_remote --sim PATH [--queries N] [--settings N] [--measures N] [--seconds S]
//                    [--sockets N] [--look-up-only]

#include "bench/BenchFigures.h"
#include "bench/BenchRig.h"
#include "bench/Figure.h"
#include "bench/Percentiles.h"
#include "bench/RemotePhases.h"
#include "bench/SimProcess.h"
#include "bench/SimRecords.h"
#include "bench/WireAnalysis.h"
#include "control/Init.h"
#include "remote/RemoteDispatcher.h"
#include "remote/RemoteServer.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs the remote socket's benchmark from command line to printed verdicts. main parses the
// options and calls Run, which starts the simulator, opens the rig on its link, links the supply
// and listens on a loopback port. The phases then run one after another against that port, first
// with the output off and then with it on and polled, since the later ones measure the socket
// beside the poll. The simulator's lines are fetched before everything is closed, and the figures
// are judged last. With the look-up option, that phase alone runs after the same start.
struct Options
{
    std::string sim;
    int queries = 5000;
    int settings = 50;
    int measures = 8;
    int seconds = 20;
    int pairs = 2500;        // loopback connections open for the owner look-up
    bool lookUpOnly = false; // that phase alone
};

// Numbers below a phase's minimum are raised to it, and since atoi gives 0 for text that is no
// number, such text ends at the minimum too: "--queries abc" gives 100. An unknown option, an
// option without its value or a missing --sim makes the result false.
bool ParseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        // Guards each ++i below: a last option without a value falls through to the final else.
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--sim") && more)
            options.sim = argv[++i];
        else if (!std::strcmp(argv[i], "--queries") && more)
            options.queries = std::max(100, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--settings") && more)
            options.settings = std::max(5, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--measures") && more)
            options.measures = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--seconds") && more)
            options.seconds = std::max(5, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--sockets") && more)
            options.pairs = std::max(1, std::atoi(argv[++i]) / 2);
        else if (!std::strcmp(argv[i], "--look-up-only"))
            options.lookUpOnly = true;
        else
            return false;
    }
    return !options.sim.empty();
}

uint16_t PortOf(const std::string &listenText)
{
    const size_t colon = listenText.rfind(':');
    return colon == std::string::npos ? 0 : uint16_t(std::atoi(listenText.c_str() + colon + 1));
}

// Loopback round trips are well under a millisecond: three decimals.
std::string FineMs(double ms)
{
    return Fixed(ms, 3) + " ms";
}

// The 100th percentile stands for the maximum, here and in the figures below.
std::string Stats(const std::vector<double> &ms)
{
    return "n=" + std::to_string(ms.size()) + ", median " + FineMs(Median(ms)) + ", p99 " +
           FineMs(Percentile(ms, 99)) + ", max " + FineMs(Percentile(ms, 100));
}

// Shared by the full run and the look-up alone: prints the raw distributions, then adds two judged
// figures to the caller's list.
void LookUpFigures(const OwnerLookUp &result, std::vector<Figure> &figures)
{
    std::printf("  owner look-up with %d sockets open: its row %s; a missing row %s\n",
                result.sockets, Stats(result.foundMs).c_str(), Stats(result.missingMs).c_str());
    std::printf("  UI-thread timer delay, quiet: %s\n", Stats(result.quietGapsMs).c_str());
    std::printf("  the same, a client connecting in a loop: %s; %d connections, %d served, %d "
                "refused\n",
                Stats(result.loopGapsMs).c_str(), result.connections, result.admitted,
                result.refused);
    const std::string open = std::to_string(result.sockets) + " sockets open";
    // An empty set of times fails the figure, so that a phase that measured nothing does not pass.
    figures.push_back(
        Figure::Judged("owner look-up on its own thread, " + open + " (max)",
                       Ms(Percentile(result.foundMs, 100)) + " (" + Stats(result.foundMs) +
                           "; a missing row, the whole " + "table: median " +
                           FineMs(Median(result.missingMs)) + ")",
                       "the table up to the row", "<= 50 ms (the client waits)",
                       !result.foundMs.empty() && Percentile(result.foundMs, 100) <= 50));
    const double quietMax = Percentile(result.quietGapsMs, 100);
    const double loopMax = Percentile(result.loopGapsMs, 100);
    // Judged against this run's own quiet delay rather than a fixed limit, which takes the
    // machine's timer jitter out: a quiet maximum of 0.4 ms allows 5.4 ms. Without a single
    // connection the figure fails.
    figures.push_back(Figure::Judged(
        "UI-thread timer delay while a client connects in a loop, " + open + " (max)",
        Ms(loopMax) + " (p99 " + FineMs(Percentile(result.loopGapsMs, 99)) + ", " +
            std::to_string(result.connections) + " connections, " + std::to_string(result.refused) +
            " refused; quiet: max " + Ms(quietMax) + ")",
        "the quiet delay", "<= the quiet delay + 5 ms",
        result.connections > 0 && loopMax <= quietMax + 5));
}

// Returns 1 when the setup fails and 0 once the figures are printed, whatever their verdicts.
int Run(const Options &options)
{
    BenchRig rig;
    SimProcess sim;
    std::string error;
    // Started ahead of rig.Open because it is told the link path the rig then uses.
    if (!sim.Start(options.sim, {"--link", rig.LinkPath()}, &error)) {
        std::fprintf(stderr, "psu_bench_remote: %s\n", error.c_str());
        return 1;
    }
    sim.Ask("setpoints 2000 1000 5000 2000");
    QString reason;
    if (!rig.Open(&reason)) {
        std::fprintf(stderr, "psu_bench_remote: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    BenchRig::Handle([] { InitCaptions(); });
    BenchRig::Handle([] { LinkSupply(true); });
    if (!ControlState.Linked) {
        std::fprintf(stderr, "psu_bench_remote: the link did not complete\n");
        return 1;
    }
    // Declared before the server, which is given a reference to it, so that it is destroyed after
    // the server.
    remote::RemoteDispatcher dispatcher;
    remote::RemoteServer server(dispatcher);
    // Port 0 lets the system pick a free port; the chosen one is read back from the listen text
    // below.
    if (!server.Listen(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "psu_bench_remote: %s\n", error.c_str());
        return 1;
    }
    const uint16_t port = PortOf(server.ListenText());
    // Used for the quiet stretch and again for the connecting one, so the phase takes up to about
    // twice this.
    const int lookUpSeconds = std::min(options.seconds, 10);

    if (options.lookUpOnly) {
        std::printf("look-up: %d connections open, then a client connecting in a loop, %d s\n",
                    options.pairs, lookUpSeconds);
        const OwnerLookUp lookUp = RunOwnerLookUp(rig, port, options.pairs, lookUpSeconds);
        server.Close();
        rig.Close();
        sim.Stop();
        std::printf("\nmeasurements\n");
        std::vector<Figure> figures;
        LookUpFigures(lookUp, figures);
        std::printf("figures (name | value | floor | target | verdict)\n");
        for (const Figure &figure : figures)
            std::printf("%s\n", figure.Line().c_str());
        return 0;
    }

    std::printf("settings: %d VOLT lines with the output off, each followed by *OPC?\n",
                options.settings);
    // Starts at 1.0 V, and the run with the output on at 2.0 V. With the default 50 settings the
    // first goes up to 1.539 V, so the two share no voltage.
    const SettingLatency off = RunSettingLatency(rig, port, options.settings, 1.0);

    BenchRig::Handle([] { SwitchOutput(true); });
    // Lets a first poll cycle finish, so that the phases after it meet a poll that is already
    // going round.
    BenchRig::WaitUntil([&] { return rig.CyclesDone() >= 1; }, 15000, 250);
    std::printf("settings: %d VOLT lines with the output on, polling\n", options.settings / 5);
    // A fifth as many settings as with the output off; the minimum of 5 still leaves one.
    const SettingLatency on = RunSettingLatency(rig, port, options.settings / 5, 2.0);
    std::printf("queries: %d FETC:VOLT? back to back on one connection, polling\n",
                options.queries);
    const RoundTrips trips = RunFetchRoundTrips(rig, port, options.queries);
    std::printf("measure: %d times VOLT x then MEAS:VOLT?\n", options.measures);
    const MeasureAfterSet measures = RunMeasureAfterSet(rig, port, options.measures);
    std::printf("load: FETC:VOLT? 100 times a second for %d s\n", options.seconds);
    const PacedLoad paced = RunPacedFetch(rig, port, 100, options.seconds);
    std::printf("flood: 4 clients asking as fast as they can for %d s\n", options.seconds);
    const Flood flood = RunFlood(rig, port, 4, options.seconds);
    std::printf("look-up: %d connections open, then a client connecting in a loop, %d s\n",
                options.pairs, lookUpSeconds);
    const OwnerLookUp lookUp = RunOwnerLookUp(rig, port, options.pairs, lookUpSeconds);

    // Has to come before sim.Stop, as the lines are asked of the running simulator.
    const auto lines = FetchLines(sim);
    server.Close();
    rig.Close();
    sim.Stop();

    std::printf("\nmeasurements\n");
    // The lower bound on the seconds avoids a division by zero when the client could not connect
    // and the time stayed 0.
    std::printf("  round trip: %s, %d failed, %.0f per second\n", Stats(trips.ms).c_str(),
                trips.failed, trips.ms.size() / std::max(trips.seconds, 1e-9));
    std::printf("  setting, output off: %s, %d not found\n", Stats(off.ms).c_str(), off.missing);
    std::printf("  setting, output on: %s, %d not found\n", Stats(on.ms).c_str(), on.missing);
    std::printf("  MEAS after VOLT: %s, %d failed, cycle %.1f ms\n", Stats(measures.ms).c_str(),
                measures.failed, measures.cycleMs);
    std::printf("  paced load: %d answered, %d failed\n", paced.queries, paced.failed);
    std::printf("  flood: %ld replies, RSS %+ld KiB\n", flood.queries, flood.rssGrowthKiB);

    std::vector<Figure> figures;
    // Shared by the three round-trip figures: one failed query, or none answered, fails them all.
    const bool tripsOk = trips.failed == 0 && !trips.ms.empty();
    figures.push_back(Figure::Judged("FETC:VOLT? round trip while polling (median)",
                                     FineMs(Median(trips.ms)) + " (" + Stats(trips.ms) + ")",
                                     "loopback", "<= 1 ms", tripsOk && Median(trips.ms) <= 1.0));
    figures.push_back(Figure::Judged("FETC:VOLT? round trip while polling (p99)",
                                     FineMs(Percentile(trips.ms, 99)), "loopback", "<= 5 ms",
                                     tripsOk && Percentile(trips.ms, 99) <= 5.0));
    const double rate = trips.ms.size() / std::max(trips.seconds, 1e-9);
    figures.push_back(Figure::Judged("back-to-back queries on one connection",
                                     Fixed(rate, 0) + " per second", "one at a time",
                                     ">= 5000 per second", tripsOk && rate >= 5000));
    figures.push_back(Figure::Judged("setting's first byte on the wire, output off (median)",
                                     Ms(Median(off.ms)) + " (" + Stats(off.ms) + ")",
                                     "the line's own handler", "<= 20 ms",
                                     off.missing == 0 && Median(off.ms) <= 20));
    // Judged on the maximum, where the output-off figure uses the median, because a setting may
    // have to wait for the poll.
    figures.push_back(Figure::Judged("setting's first byte on the wire, output on (max)",
                                     Ms(Percentile(on.ms, 100)) + " (" + Stats(on.ms) + ")",
                                     "the poll's next step", "<= 310 ms",
                                     on.missing == 0 && Percentile(on.ms, 100) <= 310));
    // Two measured cycles plus the 310 ms a setting may take with the output on: a cycle of 900 ms
    // allows 2110 ms.
    const double measureBound = 2 * measures.cycleMs + 310;
    figures.push_back(
        Figure::Judged("MEAS:VOLT? after VOLT x (max)",
                       Ms(Percentile(measures.ms, 100)) + " (cycle " + Ms(measures.cycleMs) + ")",
                       "one cycle", "<= two cycles and a step (" + Ms(measureBound) + ")",
                       measures.failed == 0 && Percentile(measures.ms, 100) <= measureBound));
    figures.push_back(Figure::Judged("CPU, a client asking FETC 100 times a second, polling",
                                     Percent(paced.cpuShare) + " of a core", "the poll alone",
                                     "<= 3 %", paced.failed == 0 && paced.cpuShare <= 0.03));
    // The growth is in KiB, so 2048 is the 2 MiB of the target.
    figures.push_back(Figure::Judged("RSS growth, four clients flooding", MiB(flood.rssGrowthKiB),
                                     "0", "<= 2 MiB", flood.rssGrowthKiB <= 2048));
    // The flood's own start and end limit the spacings to the poll queries sent while the clients
    // were asking.
    figures.push_back(
        QuerySpacingFigure(QuerySpacingsMs(lines, kPollQueries, flood.fromNs, flood.toNs),
                           "poll, flooded", "a poll cycle while four clients flood", 20));
    LookUpFigures(lookUp, figures);
    std::printf("figures (name | value | floor | target | verdict)\n");
    for (const Figure &figure : figures)
        std::printf("%s\n", figure.Line().c_str());
    return 0;
}

} // namespace

// Exit codes: 2 for a wrong command line, 1 for a failed setup or an exception, 0 once the figures
// are out.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each phase's line as it starts, even when the output goes to a pipe or
    // a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: psu_bench_remote --sim PATH [--queries N] [--settings N] "
                             "[--measures N] [--seconds S] [--sockets N] [--look-up-only]\n");
        return 2;
    }
    try {
        return Run(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "psu_bench_remote: %s\n", e.what());
        return 1;
    }
}
