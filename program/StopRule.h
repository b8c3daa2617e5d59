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

// What a rule does once its reading has been missing for longer than its window (more samples
// in a row than it needs to trip): the panel can no longer see what the rule watches.
enum class MissingReading : unsigned char { Stop, Warn };

struct TStopRule
{
    int channel = 1; // 1 or 2
    RuleKind kind = RuleKind::CurrentAbove;
    double limit = 0;
    // Trips on the N-th sample in a row that crosses the limit.
    int samples = 1;
    MissingReading onMissing = MissingReading::Stop;

    bool operator==(const TStopRule &other) const
    {
        return channel == other.channel && kind == other.kind && limit == other.limit &&
               samples == other.samples && onMissing == other.onMissing;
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
    // Above 0: no reading for this many samples in a row (reading means nothing); the rule
    // stops, or warns, as it is set to.
    int missingFor = 0;
};

// "Stopped: CH1 current 0.098 A below 0.100 A for 3 samples, 14:03:22" (local wall time); for
// a reading missing too long "Stopped: CH1 current above 1.000 A: no reading for 4 samples,
// 14:03:22", or "Warning: ..." when the rule only warns.
std::string TripText(const TTrip &trip);
bool IsWarning(const TTrip &trip);

// The armed rules and each one's run of crossing samples.
class TRuleSet
{
public:
    // The rules armed from now on, in place of those before; every run starts afresh.
    void Arm(std::vector<TStopRule> rules);
    void DisarmAll() { Arm({}); }
    const std::vector<TStopRule> &Armed() const { return rules_; }
    bool Any() const { return !rules_.empty(); }

    // The next sample: a rule whose reading crosses its limit counts one more in its run, one
    // whose reading does not starts its run again. A missing reading neither extends nor breaks
    // the run; missing for more samples in a row than the rule's count, it stops the rule (or,
    // set so, is put in warnings, once in each such stretch). The first rule in the list that
    // stops trips; every run then starts afresh.
    std::optional<TTrip> Feed(const TSample &sample, const TCounts &counts,
                              std::optional<double> secondsOn,
                              std::vector<TTrip> *warnings = nullptr);
    void RestartRuns();

private:
    std::vector<TStopRule> rules_;
    std::vector<int> runs_;
    std::vector<int> missing_; // samples in a row without the rule's reading
};
