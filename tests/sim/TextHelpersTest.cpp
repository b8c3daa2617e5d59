// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/DecimalText.h"
#include "sim/EscapedText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace psusim {
namespace {

// Checks the helpers that turn text into numbers or bytes and back: decimals in thousandths, and
// escaped bytes. The parser must take plain decimals alone and answer nothing for other input, the
// formatter must ignore the locale, and escaping must be undone without loss.
TEST(ParseThousandths, ReadsDecimalsAndRefusesEverythingElse)
{
    const struct
    {
        const char *text;
        std::optional<long long> expected;
    } rows[] = {
        {"12.", 12000},
        {"5.25", 5250},
        {"0.001", 1},
        {".5", 500},
        {"7", 7000},
        {"0", 0},
        {"1.0004", 1000},
        {"1.0005", 1001},
        {"1.99951", 2000},
        {"000012.5", 12500},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"1,5", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.2.3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ParseThousandths(row.text), row.expected) << "'" << row.text << "'";
}

// 400 nines do not fit in a long long. The result must still be a large positive number, so that a
// caller's clamp picks the upper limit; a wrapped value could come out small or negative.
TEST(ParseThousandths, SaturatesInsteadOfOverflowing)
{
    const std::optional<long long> huge = ParseThousandths(std::string(400, '9'));
    ASSERT_TRUE(huge.has_value());
    EXPECT_GT(*huge, 1'000'000'000LL);
}

TEST(FormatDecimals, AlwaysUsesAPointWhateverTheLocale)
{
    // A locale with a decimal comma, when the machine has one; the texts must not change.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // If the locale is not installed the call returns null and changes nothing; the checks then
    // run in the locale already set. The old name was copied first because later calls may
    // overwrite the returned buffer.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(FormatThousandths(12000), "12.000");
    EXPECT_EQ(FormatThousandths(1), "0.001");
    EXPECT_EQ(FormatThousandths(32500), "32.500");
    EXPECT_EQ(FormatFixed3(0.5), "0.500");
    EXPECT_EQ(FormatFixed3(10.0), "10.000");
    // Negative zero would print as -0.000 through printf, so the sign has to be removed.
    EXPECT_EQ(FormatFixed3(-0.0), "0.000");
    EXPECT_EQ(FormatFixed3(1.23449), "1.234");
    EXPECT_EQ(ParseThousandths("5.25"), 5250);
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(EscapedText, RoundTripsEveryByte)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    const std::string escaped = EscapeBytes(all);
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned they fail the second.
    for (char c : escaped)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
    EXPECT_EQ(UnescapeBytes(escaped), all);
}

TEST(EscapedText, ReadsTypedEscapesAndRefusesBrokenOnes)
{
    EXPECT_EQ(UnescapeBytes("AB\\r\\n"), std::string("AB\r\n"));
    // Hex digits may be of either case and \s stands for a space. The length 3 keeps the zero byte
    // in the expected string.
    EXPECT_EQ(UnescapeBytes("\\x00\\xfF\\s"), std::string("\0\xff ", 3));
    // A lone backslash, an unknown letter, a single hex digit and non-hex digits each make the
    // whole text invalid, with no partial result.
    EXPECT_EQ(UnescapeBytes("\\"), std::nullopt);
    EXPECT_EQ(UnescapeBytes("\\q"), std::nullopt);
    EXPECT_EQ(UnescapeBytes("\\x4"), std::nullopt);
    EXPECT_EQ(UnescapeBytes("\\xZZ"), std::nullopt);
}

} // namespace
} // namespace psusim
