// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ThreadLabels.h"

#include "bench/Figure.h"

#include <algorithm>
#include <cstdio>

void ThreadLabels::Note(const std::string &label)
{
    std::vector<int> fresh;
    // Labels stick: a thread already in the map keeps the label it was first given, and only
    // unseen ids are collected.
    for (const ThreadCpu &thread : ThreadCpuTimes()) {
        if (!labels_.count(thread.tid))
            fresh.push_back(thread.tid);
    }
    // Numbers follow ascending tid: new threads 120 and 118 noted as "io" become "io #2" and "io
    // #1", while a lone new thread is plain "io".
    std::sort(fresh.begin(), fresh.end());
    for (size_t i = 0; i < fresh.size(); ++i)
        labels_[fresh[i]] = fresh.size() == 1 ? label : label + " #" + std::to_string(i + 1);
}

std::string ThreadLabels::Of(int tid) const
{
    const auto it = labels_.find(tid);
    return it == labels_.end() ? "other" : it->second;
}

void PrintThreadShares(const std::vector<ThreadCpu> &before, const std::vector<ThreadCpu> &after,
                       double wallNs, const ThreadLabels &labels)
{
    std::map<int, int64_t> start;
    for (const ThreadCpu &thread : before)
        start[thread.tid] = thread.cpuNs;
    for (const ThreadCpu &thread : after) {
        // For a thread missing from the first reading, operator[] inserts 0, so its whole CPU time
        // counts.
        const int64_t used = thread.cpuNs - start[thread.tid];
        std::printf("    thread %-7d %-28s %8.1f ms  %s of a core\n", thread.tid,
                    labels.Of(thread.tid).c_str(), used / 1e6, Percent(used / wallNs).c_str());
    }
}
