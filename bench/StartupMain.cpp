// SPDX-License-Identifier: GPL-3.0-or-later
// psu_bench_startup: starts the program as app/Project1.cpp does and prints how long it took from
// the process start (/proc/self/stat starttime, in clock ticks) to the main window's first paint:
//   startup <ms from process start> <ms from spawn> <ms from process start to the show event>
// "ms from spawn" counts from PSU_BENCH_SPAWN_NS (CLOCK_MONOTONIC) when the caller set it.

#include "bench/StartupProbe.h"
#include "ui/ProjectWindows.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

// Process start on the boot-time clock, from field 22 of /proc/self/stat.
int64_t ProcessStartBootNs()
{
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22)
            return static_cast<int64_t>(std::stoll(field) * (1'000'000'000 / sysconf(_SC_CLK_TCK)));
    }
    return 0;
}

int64_t Ns(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("psupanel"));
    QApplication::setDesktopFileName(QStringLiteral("org.psupanel.PsuPanel"));

    TProjectWindows windows;
    StartupProbe probe;
    windows.Form1.installEventFilter(&probe);
    windows.Form1.show();
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    QApplication::exec();
    if (probe.paintedNs == 0) {
        std::printf("no paint of the main window within 10 s\n");
        return 1;
    }
    // The same instant on the monotonic clock, for the caller's spawn stamp.
    const int64_t paintedMono = Ns(CLOCK_MONOTONIC) - (Ns(CLOCK_BOOTTIME) - probe.paintedNs);
    const char *spawn = std::getenv("PSU_BENCH_SPAWN_NS");
    const double fromSpawn = spawn ? (paintedMono - std::atoll(spawn)) / 1e6 : -1;
    const int64_t start = ProcessStartBootNs();
    std::printf("startup %.1f %.1f %.1f\n", (probe.paintedNs - start) / 1e6, fromSpawn,
                (probe.shownNs - start) / 1e6);
    return 0;
}
