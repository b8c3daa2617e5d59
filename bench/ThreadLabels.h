// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names for this process's threads, from the moment each first appeared, and each one's share
// of a core over a stretch of the run.

#include "bench/ProcessStats.h"

#include <map>
#include <string>
#include <vector>

class ThreadLabels
{
public:
    // Gives every thread that has appeared since the last call this label (numbered if several).
    void Note(const std::string &label);
    std::string Of(int tid) const;

private:
    std::map<int, std::string> labels_;
};

// One line per thread: its CPU time between the two readings and its share of wallNs.
void PrintThreadShares(const std::vector<ThreadCpu> &before, const std::vector<ThreadCpu> &after,
                       double wallNs, const ThreadLabels &labels);
