// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessProbe.h"

#include <thread>

#include <dirent.h>

namespace {

// Counts this process's descriptors and threads by listing folders under /proc/self, with -1 for a
// folder that cannot be opened, and polls conditions against a steady clock.
int CountEntries(const char *dirPath)
{
    DIR *dir = ::opendir(dirPath);
    if (dir == nullptr)
        return -1;
    int n = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++n;
    }
    ::closedir(dir);
    return n;
}

} // namespace

int CountOpenFds()
{
    // Includes the descriptor opendir holds during the listing, so compare two counts.
    return CountEntries("/proc/self/fd");
}

int CountThreads()
{
    return CountEntries("/proc/self/task");
}

void WarmUpThreads()
{
    std::thread([] {}).join();
}

bool WaitUntil(const std::function<bool()> &cond, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Checked before the deadline, so even a zero deadline gets one try.
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
