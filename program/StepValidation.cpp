// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/StepValidation.h"
#include "control/PanelTexts.h"

#include "control/ControlState.h"
#include "control/Init.h"

#include <charconv>

namespace {

// The value as the shortest text that reads back as it, so that the panel's own entry check
// (and its words) apply to it as to a typed number.
std::string ValueText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char *ModeName(OutputMode mode)
{
    return mode == OutputMode::Parallel ? QT_TRANSLATE_NOOP("PanelText", "parallel")
                                        : QT_TRANSLATE_NOOP("PanelText", "series");
}

} // namespace

const SetpointRow &StepSetpointRow(int channel, bool voltage)
{
    const Field field = channel == 0 ? (voltage ? Field::Edit5 : Field::Edit6)
                                     : (voltage ? Field::Edit7 : Field::Edit8);
    return *SetpointRowFor(field);
}

OutputMode HeldOutputMode()
{
    return ModeOfCode(ModeForTrackCommand(ControlState.TrackCommand));
}

std::string StepRejection(const ProgramStep &step, OutputMode mode)
{
    if (step.durationMs < kMinStepMs)
        return QT_TRANSLATE_NOOP("PanelText", "Duration below 1 s");
    if (step.durationMs > kMaxStepMs)
        return QT_TRANSLATE_NOOP("PanelText", "Duration above 7 days");
    for (int channel = 0; channel < 2; ++channel) {
        for (bool voltage : {true, false}) {
            const std::optional<double> &value =
                voltage ? step.voltage[channel] : step.current[channel];
            if (!value)
                continue;
            const std::string name = "CH" + std::to_string(channel + 1);
            // Channel 2 follows channel 1: in parallel both of its setpoints, in series its
            // voltage; the panel disables those fields too.
            const bool followed = channel == 1 && (mode == OutputMode::Parallel ||
                                                   (mode == OutputMode::Series && voltage));
            if (followed)
                return name + (voltage ? " voltage" : " current") + " is not set in " +
                       ModeName(mode) + " mode";
            double v = 0;
            const std::string rejection =
                EntryRejection(StepSetpointRow(channel, voltage), ValueText(*value), v);
            if (!rejection.empty())
                return name + " " + rejection;
        }
    }
    return std::string();
}

std::string Excerpt(const std::string &text)
{
    // Counted in UTF-8 characters, cut before one's first byte, never inside it.
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (chars == kExcerptChars)
            return text.substr(0, i) + "\u2026";
        ++chars;
    }
    return text;
}

std::string RowProblem::Text() const
{
    return row == 0 ? reason : "Row " + std::to_string(row) + ": " + reason;
}

std::optional<RowProblem> FirstBadRow(const std::vector<ProgramStep> &steps, OutputMode mode)
{
    if (steps.empty())
        return RowProblem{0, QT_TRANSLATE_NOOP("PanelText", "The program has no steps")};
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string reason = StepRejection(steps[i], mode);
        if (!reason.empty())
            return RowProblem{i + 1, reason};
    }
    return std::nullopt;
}
