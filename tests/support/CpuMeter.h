// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measures how much CPU time the whole process (every thread) used against the wall clock since
// Start: a spin detector for waits that should sleep, not a speed gauge.

#include <chrono>

class CpuMeter
{
public:
    CpuMeter() { Start(); }
    void Start();
    // CPU seconds used since Start divided by wall seconds since Start.
    double BusyFraction() const;

private:
    static double ProcessCpuSeconds();

    double cpuAtStart_ = 0;
    std::chrono::steady_clock::time_point wallAtStart_;
};
