// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace psusim {

// One transmission written to the line.
struct SentReply
{
    enum class Kind { Reply, Duplicate, Injected, Burst };

    Kind kind = Kind::Reply;
    std::uint64_t number = 0; // reply number since start; 0 for injected bytes and bursts
    std::string text;         // reply text without terminators (the bytes for the others)
    std::string bytes;        // exactly what went out
    bool split = false;
    std::chrono::steady_clock::time_point firstByte;
    std::chrono::steady_clock::time_point lastByte; // when the write of the last byte returned
};

} // namespace psusim
