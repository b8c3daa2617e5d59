// SPDX-License-Identifier: GPL-3.0-or-later
// The setpoint fields: spinner steps within the model's limits, the typed-entry key filter, the
// validation on Enter and what an entry that cannot be taken does, the supply's own readings;
// and the slot spinner of the Save and Recall dialogs.

#include "control/Actions.h"
#include "control/Init.h"
#include "control/PanelTexts.h"
#include "control/SetpointTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The limit as a short number: "32", "3.2", "5.09".
std::string LimitText(double limit)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, limit);
    return std::string(buffer, result.ptr);
}

// The user's text as a status message quotes it: without blanks around it, and short enough for
// the narrow panel.
std::string Quoted(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    return trimmed.size() > 10 ? trimmed.substr(0, 9) + "..." : trimmed;
}

} // namespace

std::string EntryRejection(const SetpointRow &row, const std::string &text, double &value)
{
    const std::string quoted = Quoted(text);
    if (quoted.empty())
        return QT_TRANSLATE_NOOP("PanelText", "No number entered");
    if (!TryStrToFloat(text, value))
        return quoted + " is not a number";
    const char *unit = row.voltage ? " V" : " A";
    if (value < 0)
        return quoted + unit + " is below 0" + unit;
    const double limit = SetpointLimit(row);
    if (value > limit)
        return quoted + unit + " is beyond " + LimitText(limit) + unit;
    return std::string();
}

std::optional<double> ShowHeldSetpoint(const SetpointRow &row)
{
    const std::optional<double> held = ControlState.HeldSetpoint(row.field);
    SetField(row.field, held ? FormatForModel(*held) : std::string());
    return held;
}

std::optional<double> RejectEntry(const SetpointRow &row, const std::string &reason)
{
    ControlState.PendingSetpoint.Drop(row.field, reason);
    const std::optional<double> held = ShowHeldSetpoint(row);
    Panel().SetStatusText(StatusPanel::Panel3, reason);
    return held;
}

bool AdoptSetpointReading(Field field, const std::string &text)
{
    double value = 0;
    if (!SetpointRowFor(field) || !TryStrToFloat(text, value))
        return false;
    SetField(field, text);
    ControlState.SetHeldSetpoint(field, value);
    return true;
}

ActionResult EnterSetpoint(Field field, const std::string &entry, Actor by)
{
    NoteAction(ActionKind::Setpoint, by);
    const SetpointRow *row = SetpointRowFor(field);
    if (!row)
        return Refused("No setpoint field");
    if (!ControlState.Linked)
        return NotLinked();
    if (SilencedFor(by))
        return NoAnswer();
    if (Panel().FieldText(field) != entry)
        SetField(field, entry);
    double v = 0;
    const std::string rejection = EntryRejection(*row, entry, v);
    if (!rejection.empty()) {
        RejectEntry(*row, rejection);
        return Refused(rejection);
    }
    const std::string text = FormatForModel(v);
    SetField(field, text);
    Panel().SetStatusText(StatusPanel::Panel3, "");
    return RunSetpointOperation(row->typedOp, text);
}

ActionResult StepSetpoint(Field field, bool up, Actor by)
{
    NoteAction(ActionKind::Setpoint, by);
    const SetpointRow *row = SetpointRowFor(field);
    if (!row)
        return Refused("No setpoint field");
    if (!ControlState.Linked)
        return NotLinked();
    if (SilencedFor(by))
        return NoAnswer();
    std::string text = Panel().FieldText(row->field);
    double v = 0;
    const std::string rejection = EntryRejection(*row, text, v);
    if (!rejection.empty()) {
        // The field holds nothing the supply could take: the click steps from what it holds.
        const std::optional<double> held = RejectEntry(*row, rejection);
        if (!held) {
            const char *unknown = QT_TRANSLATE_NOOP("PanelText", "Supply value not known");
            Panel().SetStatusText(StatusPanel::Panel3, unknown);
            return Refused(unknown);
        }
        v = *held;
        text = Panel().FieldText(row->field);
    }
    const double limit = SetpointLimit(*row);
    if (v > limit) {
        // The supply holds more than the selected model allows. Down brings it to the limit;
        // up would ask for more still, so nothing goes out.
        if (up) {
            const std::string beyond = EntryRejection(*row, text, v);
            Panel().SetStatusText(StatusPanel::Panel3, beyond);
            return Refused(beyond);
        }
        v = limit;
        text = FormatForModel(v);
        SetField(row->field, text);
    } else if (!up) {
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
    return RunSetpointOperation(row->spinOp, text);
}

bool EditKeyPress(Field field, char32_t key)
{
    const SetpointRow *row = SetpointRowFor(field);
    if (!row)
        return true;
    const bool accepted = key == 8 || key == 13 || key == '.' || (key >= '0' && key <= '9');
    if (accepted || field != Field::Edit8)
        Panel().SetStatusText(StatusPanel::Panel3,
                              QT_TRANSLATE_NOOP("PanelText", "Please press Enter key!"));
    return accepted;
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
