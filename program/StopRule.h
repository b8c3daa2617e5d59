// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stop rules: conditions on a channel's readings in the poll cycle's samples that end a test by
// switching the output off. A rule acts on samples (one per cycle, about 2.9 s apart); it is no
// current limit, which stays the supply's protection of the circuit.

#include "control/Sample.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

enum class RuleKind : unsigned char {
    CurrentAbove,
    CurrentBelow,
    VoltageAbove,
    VoltageBelow,
    PowerAbove,
    ChargeReached, // Ah counted
    EnergyReached, // Wh counted
    TimeOn,        // seconds since the output went on
};

struct TStopRule
{
    int channel = 1; // 1 or 2
    RuleKind kind = RuleKind::CurrentAbove;
    double limit = 0;
    // Trips on the N-th sample in a row that crosses the limit.
    int samples = 1;

    bool operator==(const TStopRule &other) const
    {
        return channel == other.channel && kind == other.kind && limit == other.limit &&
               samples == other.samples;
    }
};

// What a rule reads at a sample: the channel's measured value or its power, the charge or energy
// counted up to it, or secondsOn for a time rule; missing when the sample lacks it.
std::optional<double> RuleReading(const TStopRule &rule, const TSample &sample,
                                  const TCounts &counts, std::optional<double> secondsOn);
// Above and below are strict; a charge, energy or time is reached at the limit.
bool RuleCrossed(const TStopRule &rule, double reading);

// The unit of a rule's limit: "A", "V", "W", "Ah", "Wh" or "s".
const char *RuleUnit(RuleKind kind);
// What a rule watches: "CH1 current below 0.500 A", "CH2 time on reached 60 s".
std::string RuleText(const TStopRule &rule);

struct TTrip
{
    TStopRule rule;
    double reading = 0;
    // The sample that completed the run.
    std::chrono::system_clock::time_point wall;
    std::chrono::steady_clock::time_point monotonic;
};

// "Stopped: CH1 current 0.098 A below 0.100 A for 3 samples, 14:03:22" (local wall time).
std::string TripText(const TTrip &trip);

// The armed rules and each one's run of crossing samples.
class TRuleSet
{
public:
    // The rules armed from now on, in place of those before; every run starts afresh.
    void Arm(std::vector<TStopRule> rules);
    void DisarmAll() { Arm({}); }
    const std::vector<TStopRule> &Armed() const { return rules_; }
    bool Any() const { return !rules_.empty(); }

    // The next sample: a rule whose reading crosses its limit counts one more in its run, any
    // other (a reading missing included) starts its run again. The first rule in the list whose
    // run reaches its count trips; every run then starts afresh.
    std::optional<TTrip> Feed(const TSample &sample, const TCounts &counts,
                              std::optional<double> secondsOn);
    void RestartRuns();

private:
    std::vector<TStopRule> rules_;
    std::vector<int> runs_;
};
