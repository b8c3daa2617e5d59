// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/SetpointTable.h"

#include "control/Init.h"

#include <cmath>

// Finds a setpoint's table row by field, operation code or spinner number, and checks values
// against the selected model's limit and the value the supply holds. The lookups return pointers
// into this constant table, so callers own nothing. Rows run in spinner order 1, 3, 2, 4, so a
// spinner number cannot serve as an index.
const std::array<SetpointRow, 4> kSetpointRows = {{
    {Field::Edit5, "VSET1:", opSpinVSet1, opTypedVSet1, true, 1},
    {Field::Edit7, "VSET2:", opSpinVSet2, opTypedVSet2, true, 3},
    {Field::Edit6, "ISET1:", opSpinISet1, opTypedISet1, false, 2},
    {Field::Edit8, "ISET2:", opSpinISet2, opTypedISet2, false, 4},
}};

const SetpointRow *SetpointRowFor(Field field)
{
    for (const SetpointRow &row : kSetpointRows) {
        if (row.field == field)
            return &row;
    }
    return nullptr;
}

// Spinner and typed codes lead to the same row: opSpinISet1 and opTypedISet1 both give the one for
// Edit6.
const SetpointRow *SetpointRowForOp(uint8_t op)
{
    for (const SetpointRow &row : kSetpointRows) {
        if (row.spinOp == op || row.typedOp == op)
            return &row;
    }
    return nullptr;
}

const SetpointRow *SetpointRowForSpinner(int spinner)
{
    for (const SetpointRow &row : kSetpointRows) {
        if (row.spinner == spinner)
            return &row;
    }
    return nullptr;
}

double SetpointLimit(const SetpointRow &row)
{
    if (row.voltage)
        return kVoltageLimit;
    // Before a model is chosen the narrower current range holds.
    const ModelProfile *model = CurrentModel();
    return (model ? *model : ModelProfileFor(1)).currentLimit;
}

bool WithinSetpointLimit(const SetpointRow &row, double value)
{
    // Both ends pass; a NaN fails both comparisons and is refused.
    return value >= 0 && value <= SetpointLimit(row);
}

bool HoldsSetpoint(const SetpointRow &row, const std::string &text)
{
    // With no held value known the answer is false, whatever the text says.
    const std::optional<double> held = ControlState.HeldSetpoint(row.field);
    double value = 0;
    // Far below the finest resolution of any model, far above the error of a decimal text.
    return held && TryStrToFloat(text, value) && std::fabs(value - *held) < 1e-7;
}
