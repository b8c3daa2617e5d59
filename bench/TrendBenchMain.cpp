// SPDX-License-Identifier: GPL-3.0-or-later
// psu_bench_trend: the trend window's and the measurement log's figures, in a process of its own
// so that its memory figure starts from a clean heap; last, the largest program file opened into
// the Program window's table.
//   psu_bench_trend --sim PATH [--cycles N] [--redraws N]

#include "bench/ProgramTableFigure.h"
#include "bench/TrendFigures.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string sim;
    int cycles = 12, redraws = 15;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--sim") && more)
            sim = argv[++i];
        else if (!std::strcmp(argv[i], "--cycles") && more)
            cycles = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--redraws") && more)
            redraws = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: psu_bench_trend --sim PATH [--cycles N] [--redraws N]\n");
            return 2;
        }
    }
    if (sim.empty()) {
        std::fprintf(stderr, "psu_bench_trend: --sim PATH is needed\n");
        return 2;
    }
    try {
        TrendBench bench;
        std::vector<Figure> figures;
        std::printf("trend window and log\n");
        figures = MeasureDayOfHistoryMemory(bench);
        figures.push_back(MeasureFullDayRedraw(bench, redraws));
        for (Figure &figure : MeasurePollingWithTrendAndLog(bench, sim, cycles))
            figures.push_back(std::move(figure));
        std::printf("figures (name | value | floor | target | verdict)\n");
        for (const Figure &figure : figures)
            std::printf("%s\n", figure.Line().c_str());
        // Not in the table of figures: no target holds it.
        const ProgramTableFill fill = MeasureLargestProgramIntoTable(5);
        if (!fill.problem.empty()) {
            std::printf("largest program file into the table: not measured: %s\n",
                        fill.problem.c_str());
        } else {
            std::vector<double> stall = fill.stallMs;
            std::sort(stall.begin(), stall.end());
            std::printf("largest program file (%zu bytes, %zu rows) opened into the Program "
                        "window's table, UI thread held: median %.1f ms, max %.1f ms; open to "
                        "last row shown: max %.1f ms (%zu runs)\n",
                        fill.bytes, fill.rows, stall[stall.size() / 2], stall.back(),
                        *std::max_element(fill.totalMs.begin(), fill.totalMs.end()), stall.size());
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "psu_bench_trend: %s\n", e.what());
        return 1;
    }
}
