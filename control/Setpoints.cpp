// SPDX-License-Identifier: GPL-3.0-or-later
// The setpoint fields: spinner steps within the model's limits, the typed-entry key filter and
// the validation on Enter; and the slot spinner of the Save and Recall dialogs.

#include "control/Init.h"
#include "control/SetpointTable.h"

#include <algorithm>
#include <cmath>

namespace {

void ValidateOnEnter(const SetpointRow &row)
{
    double v = 0;
    const bool number = TryStrToFloat(Panel().FieldText(row.field), v);
    const std::string text = number && WithinSetpointLimit(row, v) ? FormatForModel(v) : ZeroText();
    SetField(row.field, text);
    Panel().SetStatusText(3, "");
    RunSetpointOperation(row.typedOp, text);
}

} // namespace

void UpDownClick(int index, bool up)
{
    const SetpointRow *row = SetpointRowForSpinner(index);
    if (!row)
        return;
    std::string text = Panel().FieldText(row->field);
    double v = StrToFloat(text);
    const double limit = SetpointLimit(*row);
    if (!WithinSetpointLimit(*row, v)) {
        // Typed beyond the limits without Enter: the spinner takes the text as Enter would.
        text = ZeroText();
        SetField(row->field, text);
        v = 0;
    }
    if (!up) {
        if (CanStepDown(v)) {
            text = StepDown(v);
            SetField(row->field, text);
        }
    } else if (v < limit) {
        // One step, but never past the limit.
        StepUp(v);
        text = FormatForModel(std::min(v, limit));
        SetField(row->field, text);
    }
    RunSetpointOperation(row->spinOp, text);
}

bool EditKeyPress(Field field, char32_t key)
{
    const SetpointRow *row = SetpointRowFor(field);
    if (!row)
        return true;
    const bool accepted = key == 8 || key == 13 || key == '.' || (key >= '0' && key <= '9');
    if (accepted || field != Field::Edit8)
        Panel().SetStatusText(3, "Please press Enter key!");
    if (!accepted)
        return false;
    if (key == 13)
        ValidateOnEnter(*row);
    return true;
}

std::string StepSlotText(const std::string &text, bool up)
{
    double v = StrToFloat(text);
    if (!up && v > 1)
        v -= 1;
    else if (up && v < 4)
        v += 1;
    else
        return text;
    // A text beyond the slots (typed, or too large to count in) steps to the nearest slot.
    v = std::clamp(v, 1.0, 4.0);
    return std::to_string(static_cast<long long>(std::llround(v)));
}
