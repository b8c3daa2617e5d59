// The setpoint fields: spinner steps within the model's limits, the typed-entry key filter and
// the validation on Enter; and the slot spinner of the Save and Recall dialogs.

#include "control/Init.h"

#include <cmath>

namespace {

struct SetpointField
{
    Field field;
    bool voltage;
    uint8_t spinOp;
    uint8_t enterOp;
};

// Indexed by spinner number 1..4; UpDown<n> steps Edit<n + 4>.
const SetpointField kSetpointFields[] = {
    {Field::Edit5, true, opSpinVSet1, opTypedVSet1},
    {Field::Edit6, false, opSpinISet1, opTypedISet1},
    {Field::Edit7, true, opSpinVSet2, opTypedVSet2},
    {Field::Edit8, false, opSpinISet2, opTypedISet2},
};

const SetpointField *SetpointFieldFor(Field field)
{
    for (const SetpointField &entry : kSetpointFields) {
        if (entry.field == field)
            return &entry;
    }
    return nullptr;
}

bool WithinTypedLimit(const SetpointField &entry, double v)
{
    if (v < 0)
        return false;
    if (entry.voltage)
        return v <= kVoltageLimit;
    return (ControlState.ModelIndex == 3 && v <= 5.09) || v <= 3.2;
}

void ValidateOnEnter(const SetpointField &entry)
{
    double v = 0;
    const bool number = TryStrToFloat(Panel().FieldText(entry.field), v);
    SetField(entry.field, number && WithinTypedLimit(entry, v) ? FormatForModel(v) : ZeroText());
    Panel().SetStatusText(3, "");
    ControlState.OpCode = entry.enterOp;
    RunOperation();
}

} // namespace

void UpDownClick(int index, bool up)
{
    if (index < 1 || index > 4)
        return;
    const SetpointField &entry = kSetpointFields[index - 1];
    double v = StrToFloat(Panel().FieldText(entry.field));
    if (!up) {
        if (CanStepDown(v))
            SetField(entry.field, StepDown(v));
    } else if (entry.voltage) {
        if (v < kVoltageLimit)
            SetField(entry.field, StepUp(v));
    } else if (ControlState.ModelIndex == 3 && v <= 5.09) {
        SetField(entry.field, StepUp(v));
    } else if (v < 3.2) {
        SetField(entry.field, StepUp(v));
    }
    ControlState.OpCode = entry.spinOp;
    RunOperation();
}

bool EditKeyPress(Field field, char32_t key)
{
    const SetpointField *entry = SetpointFieldFor(field);
    if (!entry)
        return true;
    const bool accepted = key == 8 || key == 13 || key == '.' || (key >= '0' && key <= '9');
    if (accepted || field != Field::Edit8)
        Panel().SetStatusText(3, "Please press Enter key!");
    if (!accepted)
        return false;
    if (key == 13)
        ValidateOnEnter(*entry);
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
    return std::to_string(static_cast<long long>(std::llround(v)));
}
