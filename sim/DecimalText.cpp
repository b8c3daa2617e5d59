// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/DecimalText.h"

#include <charconv>
#include <cmath>

namespace psusim {

namespace {

// Converts between decimal text and whole thousandths, so that 5.25 travels as the integer 5250
// and not as a binary fraction. Parsing scans the text once and joins a clamped whole part to
// three decimals; formatting splits the number again, and measured doubles go through
// std::to_chars. The functions share no state. The limit here clamps the whole part before the
// factor of 1000 is applied.
constexpr long long kSaturation = 2'000'000'000'000LL;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<long long> ParseThousandths(std::string_view text)
{
    long long whole = 0;
    long long fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    bool sawPoint = false;
    bool sawDigit = false;
    for (char c : text) {
        if (c == '.') {
            if (sawPoint)
                return std::nullopt;
            sawPoint = true;
            continue;
        }
        if (!IsDigit(c))
            return std::nullopt;
        sawDigit = true;
        const int digit = c - '0';
        if (!sawPoint) {
            // Clamping after each digit keeps this near 2e13 at most, so a long run of digits
            // cannot overflow.
            whole = whole * 10 + digit;
            if (whole > kSaturation)
                whole = kSaturation;
        } else if (fractionDigits < 3) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        } else if (fractionDigits == 3) {
            // The fourth decimal alone decides: 1.9996 gives 1000 + 999 + 1 = 2000, while 0.00049
            // gives 0.
            roundUp = digit >= 5;
            ++fractionDigits;
        }
    }
    if (!sawDigit)
        return std::nullopt;
    // Scales short fractions: in 5.2 the 2 becomes 200, giving 5200.
    for (; fractionDigits < 3; ++fractionDigits)
        fraction *= 10;
    return whole * 1000 + fraction + (roundUp ? 1 : 0);
}

std::string FormatThousandths(long long thousandths)
{
    const bool negative = thousandths < 0;
    // Unsigned subtraction also covers the lowest long long, whose negation would overflow.
    const unsigned long long magnitude = negative
                                             ? 0ULL - static_cast<unsigned long long>(thousandths)
                                             : static_cast<unsigned long long>(thousandths);
    std::string fraction = std::to_string(magnitude % 1000);
    // Without the padding 12005 would print as 12.5 instead of 12.005.
    fraction.insert(0, 3 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

std::string FormatFixed3(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    if (value == 0.0)
        value = 0.0; // folds -0.0 so it never prints as "-0.000"
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    if (result.ec != std::errc())
        return "0.000";
    std::string text(buffer, result.ptr);
    // Small negatives such as -0.0004 round to this text.
    if (text == "-0.000")
        text = "0.000";
    return text;
}

} // namespace psusim
