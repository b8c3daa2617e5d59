// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/CpuMeter.h"

#include <sys/resource.h>

void CpuMeter::Start()
{
    cpuAtStart_ = ProcessCpuSeconds();
    wallAtStart_ = std::chrono::steady_clock::now();
}

double CpuMeter::BusyFraction() const
{
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtStart_).count();
    // Two clock readings may be equal right after Start; this avoids dividing by zero.
    if (wall <= 0)
        return 0;
    // Can exceed 1: two threads busy throughout 2 s of wall time use 4 CPU seconds, which gives 2.
    return (ProcessCpuSeconds() - cpuAtStart_) / wall;
}

double CpuMeter::ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // For example, 1 s and 500000 us give 1.5.
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
