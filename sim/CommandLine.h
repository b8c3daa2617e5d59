// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/SimulatorOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace psusim {

// The program's arguments, parsed.
struct CommandLine
{
    SimulatorOptions options;
    bool stay = false; // keep running after a hang-up
    bool help = false;
    bool version = false;
    std::string error; // empty when the arguments were good
};

// arguments excludes the program name. Both "--delay 5" and "--delay=5" are accepted.
CommandLine ParseCommandLine(const std::vector<std::string> &arguments);
std::string UsageText();
// A non-negative decimal count, or nothing when the text is not one.
std::optional<int> ParseCount(const std::string &text);

} // namespace psusim
