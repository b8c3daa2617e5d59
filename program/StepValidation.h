// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the panel can send a program's rows: each value within the selected model's limits
// (the same check as a typed entry), each duration at least a second and at most a week, and only
// what the output mode lets the user set.

#include "control/OutputMode.h"
#include "control/SetpointTable.h"
#include "program/Program.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The setpoint a step's value for channel (0: CH1, 1: CH2) goes to.
const SetpointRow &StepSetpointRow(int channel, bool voltage);

// The mode the supply was last set to (ControlState.TrackCommand). UI thread.
OutputMode HeldOutputMode();

// Why step cannot be sent in mode on the selected model ("CH1 33 V is beyond 32 V", "CH2
// voltage is not set in parallel mode"), or empty when it can.
std::string StepRejection(const ProgramStep &step, OutputMode mode);

struct RowProblem
{
    size_t row; // counted from 1, as the table numbers its rows
    std::string reason;

    // "Row 3: CH1 33 V is beyond 32 V"
    std::string Text() const;
};

// What a message quotes of a cell or a name the user wrote: at most kExcerptChars characters,
// cut with "…", so that a file's text of any length makes a message of a few words.
constexpr size_t kExcerptChars = 40;
std::string Excerpt(const std::string &text);

// The first row that cannot be sent, or none; an empty program is refused as row 0.
std::optional<RowProblem> FirstBadRow(const std::vector<ProgramStep> &steps, OutputMode mode);
