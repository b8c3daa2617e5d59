// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One poll cycle's measurements, as the router saw them: the trend window plots them and the
// measurement log writes them. A value whose reply was not a number is missing, never 0.

#include "control/FrontPanel.h"
#include "control/OutputMode.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// The eight values in the order of the fields that show them (Edit1..Edit8).
enum class Quantity : unsigned char { VOut1, IOut1, VOut2, IOut2, VSet1, ISet1, VSet2, ISet2 };
constexpr size_t kQuantities = 8;

constexpr Quantity QuantityOf(Field field)
{
    return static_cast<Quantity>(static_cast<int>(field) - 1);
}

struct TSample
{
    std::chrono::steady_clock::time_point monotonic; // for the plot
    std::chrono::system_clock::time_point wall;      // for the log
    std::array<std::optional<double>, kQuantities> values;
    std::optional<OutputMode> mode;
    std::optional<bool> output;
    // The number over the whole run (as QueriesWritten counts) of the cycle's first query: a
    // sample whose number is above n read nothing the supply held before query n went out.
    uint64_t firstQuery = 0;

    std::optional<double> Value(Quantity q) const { return values[static_cast<size_t>(q)]; }
    // V x I of a channel (1 or 2); missing when either is.
    std::optional<double> Power(int channel) const;
};

// What the charge and energy counters held once a sample was counted, per channel (1 and 2 at
// [0] and [1]); empty while no counter runs. Kept beside the samples, not in them: the history
// holds a day of samples.
struct TChannelCount
{
    std::optional<double> ampereHours;
    std::optional<double> wattHours;
};
using TCounts = std::array<TChannelCount, 2>;

// A reply text as a sample value: missing unless it is a finite number.
std::optional<double> SampleValue(const std::string &text);
// The status reply's output mode (code at offsets 4 and 6) and output state (offset 12), each
// missing when its bytes are absent or hold no known code.
std::optional<OutputMode> SampleMode(const std::string &reply);
std::optional<bool> SampleOutput(const std::string &reply);
