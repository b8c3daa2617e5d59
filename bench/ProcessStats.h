// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readings of this process from /proc and the CPU clocks: memory, threads, descriptors, CPU time.

#include <cstdint>
#include <string>
#include <vector>

// VmRSS of this process in KiB; 0 when unreadable.
long ResidentKiB();
// Entries of /proc/self/task and /proc/self/fd (the directory stream's own descriptor excluded).
int ThreadCount();
int OpenFdCount();
// CPU time of the whole process (all threads, user and system), nanoseconds.
int64_t ProcessCpuNs();
// Monotonic wall clock, nanoseconds, the same clock as std::chrono::steady_clock.
int64_t MonotonicNs();

// CPU time of each live thread of this process, from /proc/self/task/*/schedstat.
struct ThreadCpu
{
    int tid = 0;
    std::string name;
    int64_t cpuNs = 0;
};
std::vector<ThreadCpu> ThreadCpuTimes();
