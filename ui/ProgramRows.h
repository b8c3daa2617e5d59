// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program window's rows as the user typed them, and the program steps they stand for.

#include "program/Program.h"
#include "program/StepValidation.h"

#include <QString>

#include <optional>
#include <vector>

// The table's columns, in order.
enum class ProgramColumn { Duration, Volts1, Amps1, Volts2, Amps2, Output };
constexpr int kProgramColumns = 6;

// The words of the output column's choices, indexed by StepOutput.
QString StepOutputText(StepOutput output);

struct ProgramRowCells
{
    // Seconds, volts and amperes as typed ('.' as decimal point); blank leaves a setpoint as it
    // is, and is no duration.
    QString duration, volts1, amps1, volts2, amps2;
    StepOutput output = StepOutput::Unchanged;

    bool operator==(const ProgramRowCells &other) const;
};

// The steps of rows, or the first row with a cell that is not a number, counted from 1 ("Row 2:
// CH1 voltage "5,0" is not a number"); steps is left as it was then.
std::optional<RowProblem> StepsFromRows(const std::vector<ProgramRowCells> &rows,
                                        std::vector<ProgramStep> &steps);

// A step's cells, its numbers written as the program file writes them.
ProgramRowCells RowFromStep(const ProgramStep &step);
