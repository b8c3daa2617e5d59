// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/session/ProgramSends.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace session {

namespace {

// Judges each line the supply received against the programs started and the stop rules tripped so
// far. Started and RuleTripped add allowances, Claim looks a line up among them, and QuietPeriod,
// called at each quiet check, withdraws those that have aged out. A program's allowance is not
// used up by a match, whereas a trip covers a single OUT0.
const char *const kPrefixes[] = {"", "VSET1:", "ISET1:", "VSET2:", "ISET2:"};

// The reference points into step, so it must not outlive it. Any field other than 1 to 3 falls
// through to channel 2's current.
const std::optional<double> &TableValue(const ProgramStep &step, int field)
{
    switch (field) {
    case 1: return step.voltage[0];
    case 2: return step.current[0];
    case 3: return step.voltage[1];
    default: return step.current[1];
    }
}

std::optional<double> Parse(const std::string &text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "2." gives 2, while "abc", "1.5V" or nothing at all gives
    // nullopt.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) < 5e-7;
}

} // namespace

double Rounded(double value, int decimals)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const std::string text(buffer, result.ptr);
    const size_t point = text.find('.');
    // With no more places than asked for there is nothing to round, and the digit read below would
    // not exist.
    if (point == std::string::npos || text.size() - point - 1 <= static_cast<size_t>(decimals))
        return value;
    const double kept = *Parse(text.substr(0, point + 1 + decimals));
    // The decimal text decides, not the binary value: 1.005 to two places keeps 1.00, sees the 5
    // and gives 1.01, though the double lies just below 1.005.
    if (text[point + 1 + decimals] < '5')
        return kept;
    const double unit = std::pow(10.0, -decimals);
    // The sign comes from value because kept may have lost it in a zero: -0.005 keeps -0.00 and
    // must become -0.01.
    return value < 0 ? kept - unit : kept + unit;
}

void ProgramSends::Started(const Program &program)
{
    programs_.push_back(program);
    // Without this reset, an idle check before the start and one just after it would already drop
    // the new program.
    idleAtLastQuiet_ = false;
}

std::vector<double> ProgramSends::Setpoints(int field) const
{
    std::vector<double> values;
    for (const Program &program : programs_) {
        for (const ProgramStep &step : program.steps) {
            if (const std::optional<double> &value = TableValue(step, field)) {
                // Model 1 shows three places, the others two; the model may change meanwhile.
                for (int decimals : {2, 3})
                    values.push_back(Rounded(*value, decimals));
            }
        }
    }
    return values;
}

std::string ProgramSends::TableText(int field) const
{
    std::ostringstream out;
    for (const Program &program : programs_) {
        for (const ProgramStep &step : program.steps) {
            if (const std::optional<double> &value = TableValue(step, field))
                out << ' ' << *value;
        }
    }
    const std::string values = out.str();
    return values.empty() ? " none" : values;
}

void ProgramSends::RuleTripped()
{
    ruleOffs_.push_back(0);
}

std::optional<std::string> ProgramSends::Claim(const std::string &line)
{
    for (int field = 1; field <= 4; ++field) {
        const std::string prefix = kPrefixes[field];
        if (line.rfind(prefix, 0) != 0)
            continue;
        if (!Active())
            return "setpoint line the user did not ask for: " + line;
        const std::optional<double> value = Parse(line.substr(prefix.size()));
        const std::vector<double> table = Setpoints(field);
        if (value && std::any_of(table.begin(), table.end(),
                                 [&](double allowed) { return Near(allowed, *value); }))
            return std::nullopt;
        return "setpoint line neither the user nor a program asked for (" +
               prefix.substr(0, prefix.size() - 1) + " in the programs:" + TableText(field) +
               "): " + line;
    }
    // Trips come before programs, so an OUT0 uses up the oldest trip even when a program would
    // allow it too.
    if (line == "OUT0" && !ruleOffs_.empty()) {
        ruleOffs_.erase(ruleOffs_.begin());
        return std::nullopt;
    }
    if (line == "OUT0" || line == "OUT1") {
        const StepOutput wanted = line == "OUT1" ? StepOutput::On : StepOutput::Off;
        for (const Program &program : programs_) {
            if (wanted == StepOutput::Off && program.end == EndChoice::OutputOff)
                return std::nullopt;
            for (const ProgramStep &step : program.steps) {
                if (step.output == wanted)
                    return std::nullopt;
            }
        }
    }
    if (Active())
        return "command neither the user nor a program or a rule asked for: " + line;
    return "command the user did not ask for: " + line;
}

void ProgramSends::QuietPeriod(bool runnerIdle)
{
    // Takes two idle checks in a row: running, idle, idle clears the programs at the third call.
    if (runnerIdle && idleAtLastQuiet_)
        programs_.clear();
    idleAtLastQuiet_ = runnerIdle;
    for (int &periods : ruleOffs_)
        ++periods;
    ruleOffs_.erase(std::remove_if(ruleOffs_.begin(), ruleOffs_.end(),
                                   [](int periods) { return periods >= 2; }),
                    ruleOffs_.end());
}

} // namespace session
