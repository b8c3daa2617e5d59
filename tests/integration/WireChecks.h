// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks over the lines psusim received.

#include <string>
#include <vector>

inline bool IsQuery(const std::string &line)
{
    return !line.empty() && line.back() == '?';
}

// The positions of every occurrence of line in lines.
inline std::vector<size_t> PositionsOf(const std::vector<std::string> &lines,
                                       const std::string &line)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line)
            positions.push_back(i);
    }
    return positions;
}
