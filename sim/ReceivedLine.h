// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

namespace psusim {

// One command line as received, without its terminator, stamped when the terminator was read.
struct ReceivedLine
{
    std::string text;
    std::chrono::steady_clock::time_point at;
};

} // namespace psusim
