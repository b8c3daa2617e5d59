// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/session/RandomPrograms.h"

#include <cmath>
#include <sstream>

namespace session {

namespace {

// Draws the step programs and stop rules of a random session and words them for its trace. Every
// draw goes through Pick, which advances the caller's generator, so adding, removing or reordering
// a draw changes what is drawn after it. RandomProgram takes its setpoints from the limits it is
// given, while RandomRules uses fixed ranges. The Describe overloads only read their argument.
int Pick(std::mt19937 &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// A value from 0 to limit at the model's resolution.
double Within(std::mt19937 &random, double limit, int decimals)
{
    const int scale = decimals == 3 ? 1000 : 100;
    // Draws whole steps and then divides: a limit of 5.09 at two places gives 0 to 509, so the
    // limit itself can come up. Rounding keeps a product just short of 509 from losing that top
    // step.
    return Pick(random, 0, static_cast<int>(std::lround(limit * scale))) /
           static_cast<double>(scale);
}

// The words carry their own leading space, so an unchanged output adds nothing to the text.
const char *OutputWord(StepOutput output)
{
    switch (output) {
    case StepOutput::On: return " on";
    case StepOutput::Off: return " off";
    default: return "";
    }
}

} // namespace

Program RandomProgram(std::mt19937 &random, const ModelLimits &limits)
{
    Program program;
    const int steps = Pick(random, 1, 4);
    // One program in eight asks for a value beyond a limit in one of its rows.
    const int beyondRow = Pick(random, 0, 7) == 0 ? Pick(random, 0, steps - 1) : -1;
    for (int n = 0; n < steps; ++n) {
        ProgramStep step;
        step.durationMs = Pick(random, 1, 3) * 1000;
        for (int channel = 0; channel < 2; ++channel) {
            // Pick includes both ends, so a channel 1 field is set one time in two and a channel 2
            // field one time in four.
            const int odds = channel == 0 ? 1 : 3;
            if (Pick(random, 0, odds) == 0)
                step.voltage[channel] = Within(random, limits.volts, limits.decimals);
            if (Pick(random, 0, odds) == 0)
                step.current[channel] = Within(random, limits.amps, limits.decimals);
        }
        // Comes after the ordinary draws so that the value beyond the limit replaces whatever
        // channel 1 got.
        if (n == beyondRow) {
            // In hundredths, so that the row reads as a user would have typed it.
            const int over = Pick(random, 1, 200);
            const bool voltage = Pick(random, 0, 1);
            // With 3.2 A the limit is 320 hundredths, and 1 to 200 more gives 3.21 to 5.20, never
            // the limit itself.
            const long limit = std::lround((voltage ? limits.volts : limits.amps) * 100);
            (voltage ? step.voltage[0] : step.current[0]) = (limit + over) / 100.0;
        }
        const int output = Pick(random, 0, 2);
        step.output = output == 0   ? StepOutput::Unchanged
                      : output == 1 ? StepOutput::On
                                    : StepOutput::Off;
        program.steps.push_back(step);
    }
    program.repeat = Pick(random, 1, 2);
    program.end = Pick(random, 0, 1) ? EndChoice::OutputOff : EndChoice::LeaveAsIs;
    return program;
}

std::vector<TStopRule> RandomRules(std::mt19937 &random)
{
    const RuleKind kinds[] = {RuleKind::CurrentAbove, RuleKind::CurrentBelow,
                              RuleKind::VoltageAbove, RuleKind::VoltageBelow,
                              RuleKind::PowerAbove,   RuleKind::TimeOn};
    std::vector<TStopRule> rules(Pick(random, 1, 2));
    for (TStopRule &rule : rules) {
        rule.channel = Pick(random, 1, 2);
        // The upper bound 5 is the last index of kinds and has to change with the list.
        rule.kind = kinds[Pick(random, 0, 5)];
        switch (rule.kind) {
        case RuleKind::CurrentAbove:
        case RuleKind::CurrentBelow: rule.limit = Pick(random, 0, 320) / 100.0; break;
        case RuleKind::VoltageAbove:
        case RuleKind::VoltageBelow: rule.limit = Pick(random, 0, 320) / 10.0; break;
        case RuleKind::PowerAbove: rule.limit = Pick(random, 0, 400) / 10.0; break;
        // Time on is the kind left for the default; it starts at 1, where the other limits may be
        // 0.
        default: rule.limit = Pick(random, 1, 15); break;
        }
        rule.samples = Pick(random, 1, 3);
    }
    return rules;
}

std::string Describe(const Program &program)
{
    const char *const names[] = {"VSET1", "ISET1", "VSET2", "ISET2"};
    std::ostringstream out;
    out << "x" << program.repeat << ", end "
        << (program.end == EndChoice::OutputOff ? "output off" : "as is") << ":";
    for (size_t n = 0; n < program.steps.size(); ++n) {
        const ProgramStep &step = program.steps[n];
        out << (n ? " |" : "") << " " << step.durationMs / 1000.0 << " s";
        // Must keep the order of names, since one index serves both; the pointers refer into
        // program.
        const std::optional<double> *values[] = {&step.voltage[0], &step.current[0],
                                                 &step.voltage[1], &step.current[1]};
        for (int k = 0; k < 4; ++k) {
            if (*values[k])
                out << " " << names[k] << " " << **values[k];
        }
        out << OutputWord(step.output);
    }
    return out.str();
}

std::string Describe(const std::vector<TStopRule> &rules)
{
    std::ostringstream out;
    for (size_t n = 0; n < rules.size(); ++n) {
        const TStopRule &rule = rules[n];
        // Here x counts the samples needed to trip, whereas in a program's text it counts repeats.
        out << (n ? ", " : "") << RuleText(rule) << " x" << rule.samples;
    }
    return out.str();
}

} // namespace session
