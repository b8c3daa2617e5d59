// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/LineAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace psusim {
namespace {

// Checks how a stream of bytes is cut into lines, however the bytes were divided between reads.
// Each table row feeds its reads in order to one assembler, then compares the lines returned and
// the unfinished rest. A separate test covers input beyond the line limit.
struct FramingCase
{
    const char *name;
    std::vector<std::string> reads; // fed one after the other
    std::vector<std::string> lines;
    std::string pending;
};

class LineFraming : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(LineFraming, CutsLinesAtTheirTerminators)
{
    const FramingCase &row = GetParam();
    LineAssembler assembler;
    std::vector<std::string> lines;
    for (const std::string &bytes : row.reads) {
        for (std::string &line : assembler.Feed(bytes))
            lines.push_back(std::move(line));
    }
    EXPECT_EQ(lines, row.lines);
    EXPECT_EQ(assembler.Pending(), row.pending);
}

// CR, LF and CR LF each end one line, but LF CR ends two, the second one empty. An LF right after
// a CR is swallowed even if it arrives in a later read. The odd-bytes row gives explicit lengths
// because a plain literal would stop at its NUL.
const FramingCase kFramingCases[] = {
    {"CrLf", {"VSET1?\r\n"}, {"VSET1?"}, ""},
    {"LoneCr", {"VSET1?\r"}, {"VSET1?"}, ""},
    {"LoneLf", {"VSET1?\n"}, {"VSET1?"}, ""},
    {"LfCrIsTwoLines", {"A\n\rB\r\n"}, {"A", "", "B"}, ""},
    {"SeveralInOneRead", {"A\r\nB\rC\n"}, {"A", "B", "C"}, ""},
    {"LineSplitAcrossReads", {"VSE", "T1?", "\r\n"}, {"VSET1?"}, ""},
    {"LfSwallowedInLaterRead", {"A\r", "\nB\r\n"}, {"A", "B"}, ""},
    {"SecondLfIsAnEmptyLine", {"A\r\n\n"}, {"A", ""}, ""},
    {"UnterminatedStaysPending", {"A\r\nSTAT"}, {"A"}, "STAT"},
    {"OddBytesKeptAsReceived",
     {std::string("\x01\xfe\0x\r", 5)},
     {std::string("\x01\xfe\0x", 4)},
     ""},
};

INSTANTIATE_TEST_SUITE_P(Terminators, LineFraming, ::testing::ValuesIn(kFramingCases),
                         [](const ::testing::TestParamInfo<FramingCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(LineAssemblerLimits, OverlongLineIsCutAndTheNextLineIsWhole)
{
    LineAssembler assembler;
    const std::string garbage(LineAssembler::kMaxLineLength * 5, 'g');
    // No terminator has come yet, so no line is returned.
    EXPECT_TRUE(assembler.Feed(garbage).empty());
    EXPECT_EQ(assembler.Pending().size(), LineAssembler::kMaxLineLength);
    // The CR LF ends the cut line; nothing beyond the limit may leak into the next one.
    const std::vector<std::string> lines = assembler.Feed("\r\n*IDN?\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], garbage.substr(0, LineAssembler::kMaxLineLength));
    EXPECT_EQ(lines[1], "*IDN?");
}

} // namespace
} // namespace psusim
