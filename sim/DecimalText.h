// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace psusim {

// Parses an unsigned decimal such as "12.", "5.25", ".5" or "0.001" into thousandths, rounding
// half up at the fourth decimal and saturating at about 2e12. Signs, exponents, blanks, commas and
// lone points are refused. Works byte by byte, so the process locale never matters.
std::optional<long long> ParseThousandths(std::string_view text);

// Formats thousandths with three decimals and "." as the point: 12000 -> "12.000".
std::string FormatThousandths(long long thousandths);

// Formats a measured value with three decimals and "." as the point, whatever the locale.
std::string FormatFixed3(double value);

} // namespace psusim
