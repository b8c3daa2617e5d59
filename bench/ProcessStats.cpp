// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ProcessStats.h"

#include <dirent.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Reads this process's own state from /proc and the kernel's clocks, afresh on each call and with
// nothing kept between calls. The counts come from listing a directory, memory and thread times
// from parsing text files, and the clock readings from one shared conversion to nanoseconds. CPU
// times are running totals, so a caller takes a reading before and after a stretch and subtracts.
int CountEntries(const char *path)
{
    DIR *dir = ::opendir(path);
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count;
}

int64_t ClockNs(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    // Widened before multiplying so that the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A file that cannot be opened gives an empty string.
std::string FirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

long ResidentKiB()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        // Parsing starts after the six characters of the label, skips the blanks and stops at the
        // unit, so "VmRSS:   10086 kB" gives 10086.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

int ThreadCount()
{
    return CountEntries("/proc/self/task");
}

// The descriptor opendir holds while counting is one of the entries.
int OpenFdCount()
{
    return CountEntries("/proc/self/fd") - 1;
}

int64_t ProcessCpuNs()
{
    return ClockNs(CLOCK_PROCESS_CPUTIME_ID);
}

int64_t MonotonicNs()
{
    return ClockNs(CLOCK_MONOTONIC);
}

std::vector<ThreadCpu> ThreadCpuTimes()
{
    std::vector<ThreadCpu> threads;
    DIR *dir = ::opendir("/proc/self/task");
    if (!dir)
        return threads;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        ThreadCpu thread;
        thread.tid = std::atoi(entry->d_name);
        thread.name = FirstLine(base + "/comm");
        // The first field of schedstat is the time spent on a CPU, in nanoseconds. A thread that
        // exits between the listing and this read stays in the result with 0.
        std::istringstream(FirstLine(base + "/schedstat")) >> thread.cpuNs;
        threads.push_back(thread);
    }
    ::closedir(dir);
    return threads;
}
