// SPDX-License-Identifier: GPL-3.0-or-later
// The program window's rows and the steps they stand for: blanks leave a setpoint unchanged, the
// output choice carries over, a cell that is no number refuses the rows with its row (quoted cut
// short), a duration beyond every bound reads without overflow, and a step's cells read back as
// the step.

#include "ui/ProgramRows.h"
#include "tests/program/ProgramSteps.h"

#include <gtest/gtest.h>

namespace {

ProgramRowCells Cells(QString duration, QString v1, QString i1, QString v2, QString i2,
                      StepOutput output = StepOutput::Unchanged)
{
    return ProgramRowCells{duration, v1, i1, v2, i2, output};
}

struct RowsCase
{
    const char *name;
    std::vector<ProgramRowCells> rows;
    std::vector<ProgramStep> steps; // when read
    std::optional<RowProblem> problem;
};

const RowsCase kRowsCases[] = {
    {"AllSet",
     {Cells("2.5", "5", "1.25", "3.3", "0.5", StepOutput::On)},
     {Step(2500, 5, 1.25, 3.3, 0.5, StepOutput::On)},
     std::nullopt},
    {"BlanksAndSpacesLeaveSetpointsUnchanged",
     {Cells(" 1 ", "", " ", "12", "", StepOutput::Off), Cells("60", "", "", "", "")},
     {Step(1000, kBlank, kBlank, 12, kBlank, StepOutput::Off),
      Step(60000, kBlank, kBlank, kBlank, kBlank)},
     std::nullopt},
    {"NoRows", {}, {}, std::nullopt},
    {"CommaIsNoDecimalPoint",
     {Cells("1", "5", "", "", ""), Cells("1", "5,5", "", "", "")},
     {},
     RowProblem{2, "CH1 voltage \"5,5\" is not a number"}},
    {"WordInACurrent",
     {Cells("1", "", "", "", "lots")},
     {},
     RowProblem{1, "CH2 current \"lots\" is not a number"}},
    {"UnitsAreNotTyped",
     {Cells("1", "", "1A", "", "")},
     {},
     RowProblem{1, "CH1 current \"1A\" is not a number"}},
    {"NoDuration",
     {Cells("1", "", "", "", ""), Cells("", "5", "", "", "")},
     {},
     RowProblem{2, "no duration"}},
    {"DurationNotANumber",
     {Cells("ten", "", "", "", "")},
     {},
     RowProblem{1, "duration \"ten\" is not a number of seconds"}},
    // Beyond every bound, yet no overflow: the step's check then says it is above a week.
    {"DurationOfTenToTheThreeHundred",
     {Cells("1e300", "", "", "", "")},
     {Step(kMaxStepMs + 1, kBlank, kBlank, kBlank, kBlank)},
     std::nullopt},
    {"LongCellIsCut",
     {Cells("1", QString(40, 'v') + "w", "", "", "")},
     {},
     RowProblem{1, "CH1 voltage \"" + std::string(40, 'v') + "\u2026\" is not a number"}},
    {"LongDurationIsCut",
     {Cells(QString(41, 'd'), "", "", "", "")},
     {},
     RowProblem{1, "duration \"" + std::string(40, 'd') + "\u2026\" is not a number of seconds"}},
};

class ProgramRows : public ::testing::TestWithParam<RowsCase>
{
};

TEST_P(ProgramRows, ReadAsStepsOrRefusedWithTheRow)
{
    const RowsCase &c = GetParam();
    // What was there before stays when the rows are refused.
    const std::vector<ProgramStep> before{Step(7000, 7, kBlank, kBlank, kBlank)};
    std::vector<ProgramStep> steps = before;
    const std::optional<RowProblem> problem = StepsFromRows(c.rows, steps);
    if (c.problem) {
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->row, c.problem->row);
        EXPECT_EQ(problem->reason, c.problem->reason);
        EXPECT_EQ(steps, before);
    } else {
        ASSERT_FALSE(problem) << problem->Text();
        EXPECT_EQ(steps, c.steps);
    }
}

INSTANTIATE_TEST_SUITE_P(, ProgramRows, ::testing::ValuesIn(kRowsCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProgramRowCells, AStepsCellsReadBackAsTheStep)
{
    const ProgramStep steps[] = {Step(1500, 0.001, 3.2, kBlank, kBlank, StepOutput::On),
                                 Step(1000, kBlank, kBlank, kBlank, kBlank),
                                 Step(3600000, 32, kBlank, 0.1, 0.3, StepOutput::Off)};
    for (const ProgramStep &step : steps) {
        const ProgramRowCells cells = RowFromStep(step);
        std::vector<ProgramStep> read;
        ASSERT_FALSE(StepsFromRows({cells}, read));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0], step) << cells.duration.toStdString();
    }
    EXPECT_EQ(RowFromStep(steps[0]), Cells("1.5", "0.001", "3.2", "", "", StepOutput::On));
    EXPECT_EQ(StepOutputText(StepOutput::Unchanged), "unchanged");
    EXPECT_EQ(StepOutputText(StepOutput::On), "on");
    EXPECT_EQ(StepOutputText(StepOutput::Off), "off");
}

} // namespace
