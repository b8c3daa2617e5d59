// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/StopRule.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

// Decides from each poll sample whether a stop rule has been met, and words the outcome. Feed
// takes the sample through the armed rules in list order: RuleReading picks the number a rule
// watches, RuleCrossed compares it with the limit, and two counters per rule track crossing and
// missing samples. A counter that fills its window yields a TTrip, which TripText turns into the
// message. Rules and counters are matched by index alone, so the three vectors must keep the same
// length.
struct KindText
{
    const char *what;
    const char *unit;
    const char *crossing;
    int decimals;
};

KindText TextOf(RuleKind kind)
{
    switch (kind) {
    case RuleKind::CurrentAbove: return {"current", "A", "above", 3};
    case RuleKind::CurrentBelow: return {"current", "A", "below", 3};
    case RuleKind::VoltageAbove: return {"voltage", "V", "above", 3};
    case RuleKind::VoltageBelow: return {"voltage", "V", "below", 3};
    case RuleKind::PowerAbove: return {"power", "W", "above", 3};
    case RuleKind::ChargeReached: return {"charge", "Ah", "reached", 3};
    case RuleKind::EnergyReached: return {"energy", "Wh", "reached", 3};
    case RuleKind::TimeOn: return {"time on", "s", "reached", 0};
    }
    return {"", "", "", 0};
}

// "." as decimal point whatever the locale, as the panel's fields have it.
std::string Format(double value, int decimals)
{
    // The longest fixed double has 309 digits before the point; with a sign, the point and three
    // decimals that is 314 characters, so the conversion fits without a check of its error code.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string ClockTime(std::chrono::system_clock::time_point t)
{
    const std::time_t whole = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&whole, &local);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    return buffer;
}

} // namespace

std::optional<double> RuleReading(const TStopRule &rule, const TSample &sample,
                                  const TCounts &counts, std::optional<double> secondsOn)
{
    // A channel other than 2 reads as CH1, for the sample's values and the counts alike.
    const bool first = rule.channel != 2;
    const TChannelCount &counted = counts[first ? 0 : 1];
    switch (rule.kind) {
    case RuleKind::CurrentAbove:
    case RuleKind::CurrentBelow: return sample.Value(first ? Quantity::IOut1 : Quantity::IOut2);
    case RuleKind::VoltageAbove:
    case RuleKind::VoltageBelow: return sample.Value(first ? Quantity::VOut1 : Quantity::VOut2);
    case RuleKind::PowerAbove: return sample.Power(first ? 1 : 2);
    case RuleKind::ChargeReached: return counted.ampereHours;
    case RuleKind::EnergyReached: return counted.wattHours;
    case RuleKind::TimeOn: return secondsOn;
    }
    return std::nullopt;
}

bool RuleCrossed(const TStopRule &rule, double reading)
{
    switch (rule.kind) {
    case RuleKind::CurrentAbove:
    case RuleKind::VoltageAbove:
    case RuleKind::PowerAbove: return reading > rule.limit;
    case RuleKind::CurrentBelow:
    case RuleKind::VoltageBelow: return reading < rule.limit;
    case RuleKind::ChargeReached:
    case RuleKind::EnergyReached:
    case RuleKind::TimeOn: return reading >= rule.limit;
    }
    return false;
}

const char *RuleUnit(RuleKind kind)
{
    return TextOf(kind).unit;
}

std::string RuleText(const TStopRule &rule)
{
    const KindText text = TextOf(rule.kind);
    return "CH" + std::to_string(rule.channel) + " " + text.what + " " + text.crossing + " " +
           Format(rule.limit, text.decimals) + " " + text.unit;
}

bool IsWarning(const TTrip &trip)
{
    // Both conditions matter: a rule set to Warn still stops when its limit is crossed, and
    // missingFor is 0 then.
    return trip.missingFor > 0 && trip.rule.onMissing == MissingReading::Warn;
}

std::string TripText(const TTrip &trip)
{
    if (trip.missingFor > 0)
        return (IsWarning(trip) ? "Warning: " : "Stopped: ") + RuleText(trip.rule) +
               ": no reading for " + std::to_string(trip.missingFor) + " samples, " +
               ClockTime(trip.wall);
    const KindText text = TextOf(trip.rule.kind);
    const std::string unit = std::string(" ") + text.unit;
    return "Stopped: CH" + std::to_string(trip.rule.channel) + " " + text.what + " " +
           Format(trip.reading, text.decimals) + unit + " " + text.crossing + " " +
           Format(trip.rule.limit, text.decimals) + unit + " for " +
           std::to_string(trip.rule.samples) + (trip.rule.samples == 1 ? " sample" : " samples") +
           ", " + ClockTime(trip.wall);
}

void TRuleSet::Arm(std::vector<TStopRule> rules)
{
    rules_ = std::move(rules);
    RestartRuns();
}

void TRuleSet::RestartRuns()
{
    // Also sizes the counters to the rules, which Feed relies on when it indexes them.
    runs_.assign(rules_.size(), 0);
    missing_.assign(rules_.size(), 0);
}

std::optional<TTrip> TRuleSet::Feed(const TSample &sample, const TCounts &counts,
                                    std::optional<double> secondsOn, std::vector<TTrip> *warnings)
{
    std::optional<TTrip> trip;
    for (size_t k = 0; k < rules_.size(); ++k) {
        const TStopRule &rule = rules_[k];
        // With samples at 0 or below the window is 1: the first crossing trips, and the second
        // missing reading in a row is reported.
        const int window = std::max(rule.samples, 1);
        const std::optional<double> reading = RuleReading(rule, sample, counts, secondsOn);
        if (!reading) {
            // Not seen is not safe: the rule cannot tell whether its limit is crossed. Said once
            // when the stretch outgrows the window.
            if (missing_[k] > window)
                continue;
            // With a window of 3 the first three missing samples pass quietly and the fourth is
            // reported. The count then rests at 4, where the test above skips the rule until a
            // reading returns.
            if (++missing_[k] <= window)
                continue;
            const TTrip missed{rule, 0, sample.wall, sample.monotonic, missing_[k]};
            if (rule.onMissing == MissingReading::Warn) {
                if (warnings)
                    warnings->push_back(missed);
            } else if (!trip) {
                trip = missed;
            }
            continue;
        }
        // Ends the missing stretch but leaves the run alone: for 3 samples, crossing, crossing,
        // missing, crossing trips on the last.
        missing_[k] = 0;
        if (!RuleCrossed(rule, *reading)) {
            runs_[k] = 0;
            continue;
        }
        ++runs_[k];
        // The loop goes on after a trip, so warnings of rules further down the list are still
        // gathered.
        if (!trip && runs_[k] >= window)
            trip = TTrip{rule, *reading, sample.wall, sample.monotonic};
    }
    if (trip)
        RestartRuns();
    return trip;
}
