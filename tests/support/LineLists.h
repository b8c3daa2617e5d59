// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers over lists of command lines, for comparing what went on the wire.

#include <algorithm>
#include <string>
#include <vector>

// The first n elements of lines.
inline std::vector<std::string> Head(const std::vector<std::string> &lines, size_t n)
{
    return std::vector<std::string>(lines.begin(), lines.begin() + std::min(n, lines.size()));
}

// lines with extra appended.
inline std::vector<std::string> Joined(std::vector<std::string> lines,
                                       const std::vector<std::string> &extra)
{
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

// lines with extra put in before the element at index at (at the end if at is past it).
inline std::vector<std::string> Inserted(std::vector<std::string> lines, size_t at,
                                         const std::vector<std::string> &extra)
{
    lines.insert(lines.begin() + static_cast<long>(std::min(at, lines.size())), extra.begin(),
                 extra.end());
    return lines;
}
