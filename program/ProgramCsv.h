// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Programs as CSV files: a header row naming the columns, then one row per step.
//
//     duration_s,vset1_V,iset1_A,vset2_V,iset2_A,output
//     10,5.000,1.000,,,on
//
// Reading is tolerant where it cannot mislead: the columns may come in any order and any may be
// left out except duration_s (a missing one is blank in every row); names are matched without
// regard to case; the separator is ',' or, when the header has ';' and no ',', ';'; blank lines
// and blanks around cells are ignored, and a cell in double quotes is read without them; a row
// may end early (the rest is blank). A blank setpoint leaves it unchanged; output is on, off or
// blank (unchanged). A number may carry its column's unit: "s", "V" or "mV", "A" or "mA". The
// decimal point is always '.'. Anything else, or a row beyond the selected model's limits or
// the mode's, refuses the whole file with the row and the reason; nothing of it is used. So does
// a file larger than kMaxProgramFileBytes or with more than kMaxProgramRows rows, so that
// reading one, and showing its rows, takes a moment at most.

#include "control/OutputMode.h"
#include "program/Program.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kMaxProgramFileBytes = size_t{1} << 20;
constexpr size_t kMaxProgramRows = 10000;

constexpr const char *kProgramCsvHeader = "duration_s,vset1_V,iset1_A,vset2_V,iset2_A,output";

// Reads a program file's text, checked against the selected model and mode. Empty when it was
// read, steps then holding its rows; otherwise why not ("Row 3: CH1 33 V is beyond 32 V"), steps
// left as they were.
std::string ReadProgramCsv(const std::string &text, OutputMode mode,
                           std::vector<ProgramStep> &steps);

// The file for steps: the full header, ',' between cells, '\n' after each row.
std::string WriteProgramCsv(const std::vector<ProgramStep> &steps);
