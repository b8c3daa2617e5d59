// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four setpoints: the field that holds each, its command prefix, the operation codes of its
// spinner and of typed entry, and whether it is a voltage.

#include "control/FrontPanel.h"

#include <array>
#include <cstdint>
#include <string>

struct SetpointRow
{
    Field field;
    const char *prefix;
    uint8_t spinOp;
    uint8_t typedOp; // typed entries compare with and update their last-sent text
    bool voltage;
    int spinner; // UpDown1..UpDown4
};

// In the order a flush sends pending changes, which is the order the poll cycle reads the
// setpoints back: VSET1, VSET2, ISET1, ISET2.
extern const std::array<SetpointRow, 4> kSetpointRows;

// nullptr for fields and codes that are not setpoints.
const SetpointRow *SetpointRowFor(Field field);
const SetpointRow *SetpointRowForOp(uint8_t op);
const SetpointRow *SetpointRowForSpinner(int spinner);

// The highest value the selected model accepts for the setpoint: 32 V, or the current limit.
double SetpointLimit(const SetpointRow &row);
// A number the setpoint may be set to: 0 up to its limit.
bool WithinSetpointLimit(const SetpointRow &row, double value);

// The line that sets row's setpoint to text; empty when text is a number beyond the limits,
// which no path may send. Throws ConversionError when text is not a number.
std::string SetpointCommand(const SetpointRow &row, const std::string &text);

// UI thread: takes the change pending for row and returns the line that sends it, or empty when
// nothing is to be sent now (the field is being typed into, holds no number, or holds the text
// last typed and sent). A text beyond the limits becomes the model's zero text, as on Enter.
std::string TakePendingSetpointLine(const SetpointRow &row);
