// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Ramp.h"
#include "control/PanelTexts.h"

#include "control/Init.h"
#include "control/Numbers.h"

#include <cmath>

namespace {

// The value as the selected model would show and send it.
double AtResolution(double value)
{
    // Falls back to the unrounded value when the formatted text does not read back as a number.
    double shown = 0;
    return TryStrToFloat(FormatForModel(value), shown) ? shown : value;
}

} // namespace

// Both branches collect the values short of the last; the shared tail adds the end value and
// builds the rows. out is cleared only after the last check that can refuse.
std::string MakeRamp(const Ramp &ramp, std::vector<ProgramStep> &out)
{
    if (ramp.channel != 0 && ramp.channel != 1)
        return QT_TRANSLATE_NOOP("PanelText", "No such channel");
    if (ramp.dwellMs < kMinStepMs)
        return QT_TRANSLATE_NOOP("PanelText", "Dwell below 1 s");
    if (ramp.dwellMs > kMaxStepMs)
        return QT_TRANSLATE_NOOP("PanelText", "Dwell above 7 days");
    // Equal flags mean that both were given or neither.
    if (ramp.rows.has_value() == ramp.stepSize.has_value())
        return QT_TRANSLATE_NOOP("PanelText", "Give either the number of steps or the step size");
    std::vector<double> values;
    if (ramp.rows) {
        if (*ramp.rows < 2)
            return QT_TRANSLATE_NOOP("PanelText", "A ramp needs at least 2 steps");
        if (*ramp.rows > kMaxRampRows)
            return "A ramp has at most " + std::to_string(kMaxRampRows) + " steps";
        // The minimum of 2 rows keeps this divisor above 0. From 0 to 10 in 5 rows the delta is
        // 2.5, giving 0, 2.5, 5 and 7.5 here and 10 below.
        const double delta = (ramp.to - ramp.from) / (*ramp.rows - 1);
        for (int k = 0; k + 1 < *ramp.rows; ++k)
            values.push_back(AtResolution(ramp.from + k * delta));
    } else {
        const double size = std::fabs(*ramp.stepSize);
        // Written as a negation so that NaN is refused along with 0.
        if (!(size > 0))
            return QT_TRANSLATE_NOOP("PanelText", "The step size must be above 0");
        const double span = std::fabs(ramp.to - ramp.from);
        // Steps that reach to within a thousandth of a step count as reaching it.
        const double count = std::ceil(span / size - 1e-3);
        // Compared as a double, so a count too large for int returns before the cast below.
        if (count + 1 > kMaxRampRows)
            return "A ramp has at most " + std::to_string(kMaxRampRows) + " steps";
        const double signedSize = ramp.to >= ramp.from ? size : -size;
        // From 0 to 10 by 3 the count is 4: 0, 3, 6 and 9 here, then 10 after a shorter last step.
        // With equal ends the count is 0 and a single row results.
        for (int k = 0; k < static_cast<int>(count); ++k)
            values.push_back(AtResolution(ramp.from + k * signedSize));
    }
    values.push_back(ramp.to);
    out.clear();
    for (double value : values) {
        ProgramStep step;
        step.durationMs = ramp.dwellMs;
        (ramp.voltage ? step.voltage : step.current)[ramp.channel] = value;
        out.push_back(step);
    }
    return std::string();
}
