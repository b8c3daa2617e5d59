// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program layer's composed texts (runner status, program file and step problems, stop rules
// and their trips) as patterns for PanelText, %1.. standing for their own parts.

#include <vector>

struct TextPattern
{
    const char *source;
    // The parts are texts of their own (a reason, a mode), each shown in the user's language
    // too; otherwise they are kept as they are (a number, a cell the user wrote).
    bool nested;
};

// In the order they are tried: a narrower pattern before a wider one that would also match.
const std::vector<TextPattern> &ProgramTextPatterns();
