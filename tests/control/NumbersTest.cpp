// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Checks how texts become numbers: which ones IsNumber accepts, what StrToFloat and StrToInt
// return, and the exact message of the ConversionError they throw otherwise. Two tables drive most
// cases, and a row marked as no number leaves its value unused. Separate tests cover the locale,
// embedded control bytes and the final point that ExceptionBoxText adds to a message.
struct NumberRow
{
    const char *name;
    const char *text;
    bool number;
    double value;
};

// clang-format off
const NumberRow kNumberRows[] = {
    {"plainInteger", "12", true, 12},
    {"fixedWithDecimals", "12.345", true, 12.345},
    {"trailingPoint", "1.", true, 1},
    {"leadingPoint", ".5", true, 0.5},
    {"lonePointIsZero", ".", true, 0},
    {"signedLonePoint", "-.", true, 0},
    {"blanksAround", "  5 ", true, 5},
    {"tabsAround", "\t7\t", true, 7},
    {"negative", "-1", true, -1},
    {"plusSign", "+2.5", true, 2.5},
    {"exponent", "1e3", true, 1000},
    {"exponentSigned", "2.5E-1", true, 0.25},
    {"emptyIsNot", "", false, 0},
    {"blanksOnly", "   ", false, 0},
    {"twoPoints", "1..2", false, 0},
    {"letters", "abc", false, 0},
    {"trailingLetter", "5a", false, 0},
    {"exponentWithoutDigits", "1e", false, 0},
    {"exponentWithoutMantissa", "e5", false, 0},
    {"signOnly", "-", false, 0},
    {"doubleSign", "+-5", false, 0},
    {"commaDecimal", "1,5", false, 0},
    {"highBytes", "\xB1\xB2", false, 0},
    {"blankInside", "1 2", false, 0},
    {"overflowingExponent", "1e999", false, 0},
};
// clang-format on

class NumberText : public ::testing::TestWithParam<NumberRow>
{
};

// IsNumber and StrToFloat must agree on every row: a text that the first refuses makes the second
// throw, with the text quoted unchanged in the message, blanks included.
TEST_P(NumberText, IsRecognisedAndConverted)
{
    const NumberRow &row = GetParam();
    EXPECT_EQ(IsNumber(row.text), row.number) << row.text;
    if (row.number) {
        EXPECT_DOUBLE_EQ(StrToFloat(row.text), row.value);
    } else {
        try {
            StrToFloat(row.text);
            // Reached only if nothing was thrown. FAIL records the failure and returns from the
            // test.
            FAIL() << "converted " << row.text;
        } catch (const ConversionError &e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + row.text + "' is not a valid floating point value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NumberText, ::testing::ValuesIn(kNumberRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NumberTextLocale, DecimalPointIsAPointWhateverTheLocale)
{
    // A locale with a decimal comma must not change how texts are read.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // A locale that is not installed makes setlocale return null and change nothing, so a second
    // one is tried. With neither installed, the checks run under the current locale.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_DOUBLE_EQ(StrToFloat("5.25"), 5.25);
    EXPECT_FALSE(IsNumber("5,25"));
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECTs, which let a failed one still reach this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

struct IntRow
{
    const char *name;
    const char *text;
    bool valid;
    int value;
};

// clang-format off
const IntRow kIntRows[] = {
    {"modeCodeIndependent", "01", true, 1},
    {"modeCodeParallel", "10", true, 10},
    {"digit", "0", true, 0},
    {"leadingBlank", " 1", true, 1},
    {"trailingPointIsNotInteger", "1.", false, 0},
    {"letter", "x", false, 0},
    {"empty", "", false, 0},
    {"trailingBlank", "1 ", false, 0},
};
// clang-format on

class IntegerText : public ::testing::TestWithParam<IntRow>
{
};

// StrToInt is stricter than StrToFloat about blanks: " 1" converts but "1 " throws, while the
// other takes blanks on both sides. Leading zeros are harmless, so "01" gives 1.
TEST_P(IntegerText, ConvertsStrictly)
{
    const IntRow &row = GetParam();
    if (row.valid) {
        EXPECT_EQ(StrToInt(row.text), row.value);
    } else {
        try {
            StrToInt(row.text);
            FAIL() << "converted " << row.text;
        } catch (const ConversionError &e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + row.text + "' is not a valid integer value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, IntegerText, ::testing::ValuesIn(kIntRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NumberTextBytes, NulAndControlBytesAreNoNumber)
{
    // The explicit length keeps the NUL inside the string, where a plain literal would end at it.
    // The literal is split because "\02" would be read as a single octal escape.
    EXPECT_FALSE(IsNumber(std::string("1\0"
                                      "2",
                                      3)));
    EXPECT_FALSE(IsNumber(std::string(1, '\0')));
    // A carriage return does not count as a surrounding blank, although a tab does.
    EXPECT_FALSE(IsNumber("1\r"));
    EXPECT_THROW(StrToInt(std::string(1, '\0')), ConversionError);
}

// The last character decides, by its code compared with that of the point. "e" sorts after it and
// gets one; "." is equal and "!" sorts before it, so neither does. An empty text has no last
// character and stays empty.
TEST(ExceptionBoxText, AppendsAPointOnlyAfterCharactersSortingAfterIt)
{
    EXPECT_EQ(ExceptionBoxText("'a' is not a valid integer value"),
              "'a' is not a valid integer value.");
    EXPECT_EQ(ExceptionBoxText("done."), "done.");
    EXPECT_EQ(ExceptionBoxText("ends with !"), "ends with !");
    EXPECT_EQ(ExceptionBoxText(""), "");
}

} // namespace
