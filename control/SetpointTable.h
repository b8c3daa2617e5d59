// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four setpoints: the field that holds each, its command prefix, the operation codes of its
// spinner and of typed entry, and whether it is a voltage.

#include "control/FrontPanel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct SetpointRow
{
    Field field;
    const char *prefix;
    uint8_t spinOp;
    uint8_t typedOp; // typed entries are sent only when they differ from the value held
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
// Sends the line that sets row's setpoint to text. True when the whole line was written: the
// supply then holds that value. Any thread.
bool SendSetpoint(const SetpointRow &row, const std::string &text);
// The supply holds the number text stands for, as far as the panel knows. Equal numbers are
// equal however they are written ("1.00", "1.000").
bool HoldsSetpoint(const SetpointRow &row, const std::string &text);

// Why text cannot become row's setpoint on the selected model ("12..5 is not a number",
// "33 V is beyond 32 V"), or empty when it can, value then holding its number.
std::string EntryRejection(const SetpointRow &row, const std::string &text, double &value);
// Row's field shows the value the supply holds (empty when that is not known), which it returns.
std::optional<double> ShowHeldSetpoint(const SetpointRow &row);
// An entry that was not taken: nothing waits to go out for row's field any more, the field
// shows the value the supply holds (empty when that is not known), status panel 3 says why.
// Returns the value held.
std::optional<double> RejectEntry(const SetpointRow &row, const std::string &reason);

// A reply showed the supply's own value for field: the field shows it, and it is what the
// supply holds. False, changing nothing, when text is no number or field no setpoint.
bool AdoptSetpointReading(Field field, const std::string &text);

// UI thread: takes the change pending for row and returns the text to send for it, or empty
// when nothing is to be sent now (the field is being typed into, or holds the typed value the
// supply already holds). A text that cannot be a setpoint is rejected as on Enter.
std::string TakePendingSetpointText(const SetpointRow &row);
