// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/StepApplication.h"

#include "control/Init.h"
#include "control/SetpointTable.h"

namespace {

// Sends one step as a chain of panel actions, each result checked before the next goes out.
// Refused and NotLinked end the chain; other outcomes let it go on. ApplyStep walks kSetpointRows,
// so that table sets the entry order, and StepValue finds the step's value for each row.
bool Ends(const ActionResult &result)
{
    return result.outcome == Outcome::Refused || result.outcome == Outcome::NotLinked;
}

const std::optional<double> &StepValue(const ProgramStep &step, Field field)
{
    switch (field) {
    case Field::Edit5: return step.voltage[0];
    case Field::Edit6: return step.current[0];
    case Field::Edit7: return step.voltage[1];
    default: return step.current[1];
    }
}

} // namespace

ActionResult ApplyStep(const ProgramStep &step, const std::function<bool()> &goOn)
{
    if (step.output == StepOutput::Off) {
        // goOn is not asked before the switch-off, so that goes out in any case.
        const ActionResult off = SwitchOutput(false, Actor::Program);
        if (Ends(off))
            return off;
    }
    for (const SetpointRow &row : kSetpointRows) {
        const std::optional<double> &value = StepValue(step, row.field);
        if (!value)
            continue;
        // Asked anew for each value, since an earlier action may have waited and the user stepped
        // in.
        if (!goOn())
            return Done();
        const ActionResult set = EnterSetpoint(row.field, FormatForModel(*value), Actor::Program);
        if (Ends(set))
            return set;
    }
    if (step.output == StepOutput::On) {
        if (!goOn())
            return Done();
        const ActionResult on = SwitchOutput(true, Actor::Program);
        if (Ends(on))
            return on;
    }
    return Done();
}
