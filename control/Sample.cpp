// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/Sample.h"

#include "control/Numbers.h"

#include <cmath>

// Any channel other than 1 reads channel 2. With 5 V and 2 A noted in the sample the result is 10.
std::optional<double> TSample::Power(int channel) const
{
    const auto v = Value(channel == 1 ? Quantity::VOut1 : Quantity::VOut2);
    const auto i = Value(channel == 1 ? Quantity::IOut1 : Quantity::IOut2);
    if (!v || !i)
        return std::nullopt;
    return *v * *i;
}

std::optional<double> SampleValue(const std::string &text)
{
    double value = 0;
    // Text that parses to infinity or NaN counts as missing too.
    if (!TryStrToFloat(text, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<OutputMode> SampleMode(const std::string &reply)
{
    // Offset 6 is the furthest byte read, so a reply needs at least seven bytes.
    if (reply.size() <= 6)
        return std::nullopt;
    const char first = reply[4], second = reply[6];
    if (first == '0' && second == '1')
        return OutputMode::Independent;
    if (first == '1' && second == '0')
        return OutputMode::Parallel;
    if (first == '1' && second == '1')
        return OutputMode::Series;
    // Any other pair, "00" included, is an unknown code.
    return std::nullopt;
}

std::optional<bool> SampleOutput(const std::string &reply)
{
    // The length is tested first, so offset 12 is read only when present.
    if (reply.size() <= 12 || (reply[12] != '0' && reply[12] != '1'))
        return std::nullopt;
    return reply[12] == '1';
}
