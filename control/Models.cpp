// SPDX-License-Identifier: GPL-3.0-or-later
// The three supply models: resolution, zero text, current range, and the model menu.

#include "control/Actions.h"
#include "control/Init.h"
#include "control/PanelTexts.h"
#include "control/SetpointTable.h"

#include <charconv>

namespace {

// clang-format off
const ModelProfile kModels[3] = {
    {"1mV,1mA,0~30Vx2,0~3Ax2", 0.001, 3, "0.000", 3.2},
    {"100mV,10mA,0~30Vx2,0~3Ax2", 0.01, 2, "0.00", 3.2},
    {"100mV,10mA,0~30Vx2,0~5Ax2", 0.01, 2, "0.00", 5.09},
};
// clang-format on

const char *const kProductTitle =
    QT_TRANSLATE_NOOP("PanelText", "Multi-Output Programmable Linear DC power supply");

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string &digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

const ModelProfile &ModelProfileFor(int index)
{
    return kModels[index - 1];
}

const ModelProfile *CurrentModel()
{
    const int index = ControlState.ModelIndex;
    return (index >= 1 && index <= 3) ? &kModels[index - 1] : nullptr;
}

std::string FormatForModel(double value)
{
    const ModelProfile *model = CurrentModel();
    if (!model)
        return std::string();
    // Round the shortest decimal text of the value, the one a user would read, so that a value
    // written with a 5 at the rounding place rounds away from zero even when its binary double
    // lies just below.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const size_t decimals = static_cast<size_t>(model->decimals);
    const bool roundUp = fraction.size() > decimals && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    std::string digits = whole + fraction;
    if (roundUp)
        IncrementDigits(digits);
    whole = digits.substr(0, digits.size() - decimals);
    fraction = digits.substr(digits.size() - decimals);
    if (digits.find_first_not_of('0') == std::string::npos)
        negative = false;
    std::string out = (negative ? "-" : "") + whole + (decimals ? "." + fraction : "");
    if (out.size() < 4)
        out.insert(0, 4 - out.size(), ' ');
    return out;
}

std::string StepUp(double &value)
{
    const ModelProfile *model = CurrentModel();
    if (!model)
        return std::string();
    value += model->step;
    return FormatForModel(value);
}

std::string StepDown(double &value)
{
    const ModelProfile *model = CurrentModel();
    if (!model)
        return std::string();
    value -= model->step;
    return FormatForModel(value);
}

bool CanStepDown(double value)
{
    const ModelProfile *model = CurrentModel();
    // A field showing exactly one step reads back as that step give or take binary error.
    return model && value >= model->step * (1 - 1e-9);
}

std::string ZeroText()
{
    const ModelProfile *model = CurrentModel();
    return model ? model->zeroText : std::string();
}

void ResetModelCaptions()
{
    for (int k = 1; k <= 3; ++k)
        Panel().SetModelCaption(k, kModels[k - 1].caption);
}

void MarkSelectedModel()
{
    const int k = ControlState.ModelIndex;
    if (k < 1 || k > 3)
        return;
    ResetModelCaptions();
    Panel().SetModelCaption(k, std::string("->") + kModels[k - 1].caption);
    Panel().SetWindowCaption(kModels[k - 1].caption);
}

ActionResult SelectModel(int k)
{
    if (k < 1 || k > 3)
        return Refused("No such model");
    ControlState.ModelIndex = static_cast<uint8_t>(k);
    MarkSelectedModel();
    // The fields keep their setpoints, shown at this model's resolution; nothing is sent. A
    // field the user is typing into, or left holding a text that was never entered, is left to
    // the user: dressed at the model's resolution it would pass for a value the supply holds.
    for (const SetpointRow &row : kSetpointRows) {
        const Field field = row.field;
        double value = 0;
        const std::string text = Panel().FieldText(field);
        if (Panel().FieldEdited(field) || !TryStrToFloat(text, value))
            continue;
        const bool entered = ControlState.PendingSetpoint.Of(field) != opIdle ||
                             !ControlState.HeldSetpoint(field) || HoldsSetpoint(row, text);
        if (!entered)
            continue;
        const std::string shown = FormatForModel(value);
        if (shown != text)
            SetField(field, shown);
    }
    return Done();
}

void InitCaptions()
{
    SelectModel(1);
    Panel().SetWindowCaption(kProductTitle);
    Windows().HideAboutPicture();
    Windows().SetAboutTitle(kProductTitle);
}
