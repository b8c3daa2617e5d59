// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/Faults.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace psusim {

struct SimulatorOptions
{
    std::string linkPath; // when set, a symbolic link to the slave, removed again at the end
    std::array<double, 2> loadOhms{10.0, 10.0};
    std::chrono::milliseconds answerDelay{5}; // from a query's terminator to its first byte
    // Up to this much more before each reply, drawn afresh for each from jitterSeed, so that a
    // run with the same seed times its replies the same way.
    std::chrono::milliseconds answerJitter{0};
    std::uint32_t jitterSeed = 1;
    // One byte of 9600 8N1: start, 8 data and stop bit.
    std::chrono::nanoseconds byteTime{1'041'667};
    // The pause inside a split reply and between duplicate copies; longer than the 100 ms of
    // line silence that ends a burst at the receiving end.
    std::chrono::milliseconds burstGap{150};
    bool noise = false;
    std::uint32_t noiseSeed = 1;
    Faults faults;
    bool verbose = false;         // log every line and reply to stderr
    std::size_t historyLimit = 0; // records kept of each kind; 0 keeps everything
};

} // namespace psusim
