// SPDX-License-Identifier: GPL-3.0-or-later
// Program files: what the reader takes, what it refuses whole with the row and the reason (a cell
// it quotes cut short), the bounds of a file and of a step, and that what the writer writes reads
// back the same.

#include "program/ProgramCsv.h"
#include "control/ControlState.h"
#include "tests/program/ProgramSteps.h"

#include <gtest/gtest.h>

namespace {

// A text the reader must accept and the exact steps it must yield, with durations in milliseconds
// although the file gives seconds.
struct ReadCase
{
    const char *name;
    const char *text;
    std::vector<ProgramStep> steps;
};

// clang-format off
const ReadCase kReadCases[] = {
    {"FullHeader",
     "duration_s,vset1_V,iset1_A,vset2_V,iset2_A,output\n10,5,1,6,0.5,on\n2,,,,,off\n",
     {Step(10000, 5, 1, 6, 0.5, StepOutput::On), Step(2000, kBlank, kBlank, kBlank, kBlank,
                                                      StepOutput::Off)}},
    {"ColumnsInAnyOrderAndCase",
     "OUTPUT,iset1_a,Duration_S,vset1_V\non,0.25,3,12\n",
     {Step(3000, 12, 0.25, kBlank, kBlank, StepOutput::On)}},
    {"OnlyDuration", "duration_s\n1\n1.5\n", {Step(1000, kBlank, kBlank, kBlank, kBlank),
                                              Step(1500, kBlank, kBlank, kBlank, kBlank)}},
    {"Semicolons", "duration_s;vset1_V;output\n4;3.3;OFF\n",
     {Step(4000, 3.3, kBlank, kBlank, kBlank, StepOutput::Off)}},
    {"CrLfBlankLinesAndSpaces",
     "\xEF\xBB\xBF" "duration_s , vset1_V\r\n\r\n 5 , 1.25 \r\n\r\n",
     {Step(5000, 1.25, kBlank, kBlank, kBlank)}},
    {"Units", "duration_s,vset1_V,iset1_A,vset2_V,iset2_A\n2s,500mV,250 mA,5 V,1A\n1500ms,,,,\n",
     {Step(2000, 0.5, 0.25, 5, 1), Step(1500, kBlank, kBlank, kBlank, kBlank)}},
    {"QuotedCells", "\"duration_s\",\"vset1_V\"\n\"3\",\"2.5\"\n",
     {Step(3000, 2.5, kBlank, kBlank, kBlank)}},
    {"ShortRowIsBlankAtItsEnd", "duration_s,vset1_V,iset1_A\n1,2\n",
     {Step(1000, 2, kBlank, kBlank, kBlank)}},
};
// clang-format on

class ProgramCsvRead : public ::testing::TestWithParam<ReadCase>
{
protected:
    // The reader checks setpoints against the limits of the model selected in the global
    // ControlState, so a model has to be chosen before reading. TearDown resets that state so that
    // later tests don't inherit the choice.
    void SetUp() override { ControlState.ModelIndex = 1; }
    void TearDown() override { ControlState.Reset(); }
};

TEST_P(ProgramCsvRead, TakesTheRows)
{
    std::vector<ProgramStep> steps;
    // An empty string means the file was accepted; otherwise the return value is the reason for
    // refusing it.
    EXPECT_EQ(ReadProgramCsv(GetParam().text, OutputMode::Independent, steps), "");
    EXPECT_EQ(steps, GetParam().steps);
}

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(, ProgramCsvRead, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A text the reader must refuse, the output mode it is read in and the complete message expected.
// The mode matters because a cell that is valid in independent mode can be refused in another, as
// channel 2's voltage is in series mode.
struct RefusedCase
{
    const char *name;
    // A std::string rather than a pointer, since some texts are built at run time and one holds a
    // NUL, which would end a C string early.
    std::string text;
    OutputMode mode;
    std::string reason;
};

// A file of rows rows of one step each after the header.
std::string Rows(size_t rows)
{
    std::string text = "duration_s,vset1_V\n";
    for (size_t k = 0; k < rows; ++k)
        text += "1,5\n";
    return text;
}

// Forty characters are the most a message quotes from a cell; one more and the rest gives way to
// an ellipsis. LongDurationIsCut sits right at that edge with 41. This string and kNul must stay
// above kRefusedCases, which uses them while it is initialized in order of definition.
const std::string kForty(40, 'x');
// Built by count, because a std::string made from the literal "\0" would stop at the NUL and be
// empty.
const std::string kNul(1, '\0');

// clang-format off
const RefusedCase kRefusedCases[] = {
    {"EmptyFile", "\n\n", OutputMode::Independent, "Not a program: the file is empty"},
    {"NotAProgram", "time,value\n1,2\n", OutputMode::Independent,
     "Not a program: no column is called \"time\""},
    {"SampleLog", "Time,CH1 V,CH1 A\n", OutputMode::Independent,
     "Not a program: no column is called \"Time\""},
    {"NoDurationColumn", "vset1_V,output\n1,on\n", OutputMode::Independent,
     "Not a program: no duration_s column"},
    {"ColumnTwice", "duration_s,vset1_V,VSET1_V\n", OutputMode::Independent,
     "Not a program: column vset1_V twice"},
    {"HeaderOnly", "duration_s,vset1_V\n", OutputMode::Independent, "The program has no steps"},
    {"TooManyCells", "duration_s,vset1_V\n1,2\n1,2,3\n", OutputMode::Independent,
     "Row 2: 3 cells, the header has 2"},
    {"NoDuration", "duration_s,vset1_V\n1,2\n,3\n", OutputMode::Independent,
     "Row 2: no duration"},
    {"DurationNotANumber", "duration_s\nten\n", OutputMode::Independent,
     "Row 1: duration \"ten\" is not a number of seconds"},
    {"DecimalComma", "duration_s;vset1_V\n1;1,5\n", OutputMode::Independent,
     "Row 1: CH1 voltage \"1,5\" is not a number"},
    {"WrongUnit", "duration_s,iset2_A\n1,2V\n", OutputMode::Independent,
     "Row 1: CH2 current \"2V\" is not a number"},
    {"BadOutput", "duration_s,output\n1,yes\n", OutputMode::Independent,
     "Row 1: output \"yes\" is not on, off or blank"},
    {"DurationBelowASecond", "duration_s\n1\n0.5\n", OutputMode::Independent,
     "Row 2: Duration below 1 s"},
    {"BeyondTheLimits", "duration_s,vset1_V,iset1_A\n1,5,1\n1,5,1\n1,33,1\n",
     OutputMode::Independent, "Row 3: CH1 33 V is beyond 32 V"},
    {"BeyondTheModelsCurrent", "duration_s,iset1_A\n1,3300mA\n", OutputMode::Independent,
     "Row 1: CH1 3.3 A is beyond 3.2 A"},
    {"NotInTheMode", "duration_s,vset2_V\n1,5\n", OutputMode::Series,
     "Row 1: CH2 voltage is not set in series mode"},
    // The bounds: a week per row, the file's size and its rows.
    {"DurationAboveAWeek", "duration_s\n604800\n604800.001\n", OutputMode::Independent,
     "Row 2: Duration above 7 days"},
    {"TwoRowsOfFiveTimesTenToTheFifteen", "duration_s\n5e15\n5e15\n", OutputMode::Independent,
     "Row 1: Duration above 7 days"},
    {"TenToTheThreeHundred", "duration_s\n1e300\n", OutputMode::Independent,
     "Row 1: Duration above 7 days"},
    {"TenToTheThreeHundredInMilliseconds", "duration_s\n1e300ms\n", OutputMode::Independent,
     "Row 1: Duration above 7 days"},
    {"LargerThanAMebibyte",
     "duration_s\n1" + std::string(kMaxProgramFileBytes, ' ') + "\n", OutputMode::Independent,
     "Not a program: the file is larger than 1 MiB"},
    {"MoreRowsThanTheBound", Rows(kMaxProgramRows + 1), OutputMode::Independent,
     "Not a program: more than 10000 rows"},
    // A cell or a name quoted in a message is cut.
    {"LongHeaderIsCut", "duration_s," + kForty + std::string(1000000, 'y') + "\n1\n",
     OutputMode::Independent, "Not a program: no column is called \"" + kForty + "\u2026\""},
    {"LongCellIsCut", "duration_s,output\n1," + kForty + "zz\n", OutputMode::Independent,
     "Row 1: output \"" + kForty + "\u2026\" is not on, off or blank"},
    {"LongDurationIsCut", "duration_s\n" + kForty + "1\n", OutputMode::Independent,
     "Row 1: duration \"" + kForty + "\u2026\" is not a number of seconds"},
    {"NulKept", "duration_s\n1" + kNul + "2\n", OutputMode::Independent,
     "Row 1: duration \"1" + kNul + "2\" is not a number of seconds"},
};
// clang-format on

class ProgramCsvRefused : public ::testing::TestWithParam<RefusedCase>
{
protected:
    // Model 1 is what the expected messages assume: its current limit of 3.2 A is why 3300mA is
    // refused.
    void SetUp() override { ControlState.ModelIndex = 1; }
    void TearDown() override { ControlState.Reset(); }
};

// Several cases have good rows before the bad one, such as TooManyCells, whose first row is fine.
// The caller's steps must still come back untouched, so a reader that filled them row by row would
// fail here.
TEST_P(ProgramCsvRefused, RefusesTheWholeFileAndKeepsTheRowsThere)
{
    // A step that none of the texts contains, so that both clearing the vector and adding to it
    // would show in the comparison.
    std::vector<ProgramStep> steps = {Step(7000, 1, kBlank, kBlank, kBlank)};
    const std::vector<ProgramStep> before = steps;
    // The whole message is compared, so any change to the reader's wording, row numbering or order
    // of checks has to be matched in the table. Rows count from 1 after the header.
    EXPECT_EQ(ReadProgramCsv(GetParam().text, GetParam().mode, steps), GetParam().reason);
    EXPECT_EQ(steps, before);
}

INSTANTIATE_TEST_SUITE_P(, ProgramCsvRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The counterpart to the refusals just past the limits: exactly kMaxProgramRows rows, exactly
// kMaxProgramFileBytes bytes and a step of exactly seven days are all accepted.
TEST(ProgramCsvBounds, AFileAtTheBoundsIsRead)
{
    // This test has no fixture, so it selects the model itself and resets the shared state at its
    // end.
    ControlState.ModelIndex = 1;
    std::vector<ProgramStep> steps;
    EXPECT_EQ(ReadProgramCsv(Rows(kMaxProgramRows), OutputMode::Independent, steps), "");
    EXPECT_EQ(steps.size(), kMaxProgramRows);
    // Blank lines are no rows, and a mebibyte is not too large.
    const std::string text = "duration_s\n604800\n";
    // Newlines fill the file up to the exact size. They far outnumber kMaxProgramRows, so the read
    // would be refused if blank lines counted as rows.
    const std::string padded = text + std::string(kMaxProgramFileBytes - text.size(), '\n');
    ASSERT_EQ(padded.size(), kMaxProgramFileBytes);
    EXPECT_EQ(ReadProgramCsv(padded, OutputMode::Independent, steps), "");
    // 604800 s is 604800000 ms, the longest step allowed. The vector still holds the rows of the
    // first read at this point, so finding a single step also shows that a successful read
    // replaces the old contents rather than adding to them.
    EXPECT_EQ(steps, std::vector<ProgramStep>{Step(kMaxStepMs, kBlank, kBlank, kBlank, kBlank)});
    ControlState.Reset();
}

TEST(ProgramCsvWrite, WritesTheHeaderAndReadsBackTheSame)
{
    // The 5.09 A below needs a model with a higher current range; under model 1 reading it back
    // would be refused as beyond 3.2 A.
    ControlState.ModelIndex = 3;
    // Between them the steps cover whole and fractional seconds, blanks on either channel, both
    // output states and a step that does nothing but wait.
    const std::vector<ProgramStep> steps = {Step(1000, 12.345, 1.5, kBlank, kBlank, StepOutput::On),
                                            Step(2500, kBlank, kBlank, 0.1, 5.09, StepOutput::Off),
                                            Step(3600000, kBlank, kBlank, kBlank, kBlank)};
    const std::string text = WriteProgramCsv(steps);
    // Durations go from milliseconds to seconds without trailing zeros, so 2500 becomes 2.5 and
    // 1000 becomes 1. A blank setpoint or output is an empty cell, but its comma stays: the last
    // row has five commas for six cells.
    EXPECT_EQ(text, "duration_s,vset1_V,iset1_A,vset2_V,iset2_A,output\n"
                    "1,12.345,1.5,,,on\n"
                    "2.5,,,0.1,5.09,off\n"
                    "3600,,,,,\n");
    std::vector<ProgramStep> read;
    // Independent mode is needed because the second step sets channel 2's voltage, which series
    // mode refuses.
    EXPECT_EQ(ReadProgramCsv(text, OutputMode::Independent, read), "");
    // The values are compared as steps, not as text, so the writer must give enough digits for
    // 12.345 to come back as the same number.
    EXPECT_EQ(read, steps);
    ControlState.Reset();
}

} // namespace
