// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Watches the poll cycle's samples (before the windows' sink) for the charge and energy counters
// and the armed stop rules (one monitor at a time: it is the sample watch while it lives). Counters
// count every sample; rules are looked at only while some are armed. A rule that trips latches a
// notice until Acknowledge, says it in status panel 1, and, once the sample's routing has returned,
// writes the notice into the log, emits Tripped and switches the output off through the output
// action inside RunHandler, as the user's own click would; that switch-off is queued before
// anything else is done, and nothing that fails on the way keeps it from going out. A poll cycle
// that ends without a sample counts as a sample with no reading: a rule whose reading stays
// missing for longer than its window stops the same way, or, set to warn, latches a warning
// notice (status panel 1, the log, Warned) and goes on. UI thread only.

#include "program/ChargeCounter.h"
#include "program/StopRule.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

class TMeasurementLog;

class TRuleMonitor : public QObject
{
    Q_OBJECT
public:
    explicit TRuleMonitor(QObject *parent = nullptr);
    ~TRuleMonitor() override;

    // The rules armed from now on, in place of those before (none: disarmed).
    void Arm(std::vector<TStopRule> rules);
    void DisarmAll();
    const std::vector<TStopRule> &Armed() const { return rules_.Armed(); }

    const TChargeCounters &Counters() const { return counters_; }
    // channel 1 or 2; 0 resets both.
    void ResetCounters(int channel = 0);

    // The latched notice of the latest trip; none once acknowledged.
    const std::optional<TTrip> &Notice() const { return notice_; }
    // The latched warning of a rule set to warn on missing readings; none once acknowledged. A
    // warning is no trip: it bars nothing.
    const std::optional<TTrip> &Warning() const { return warning_; }
    // The trip's notice, else the warning's.
    std::string NoticeText() const
    {
        return notice_ ? TripText(*notice_) : warning_ ? TripText(*warning_) : std::string();
    }
    // Clears the notice and the warning.
    void Acknowledge();

    // Where a trip is recorded as an event row; none: nowhere.
    void SetEventLog(TMeasurementLog *log) { log_ = log; }

signals:
    // Emitted before the output is switched off (direct connections only). A handler may stop
    // what it runs, and switch the output off itself; it must not wait.
    void Tripped(const TTrip &trip);
    // A rule set to warn has had no reading for longer than its window; nothing is switched.
    void Warned(const TTrip &warning);
    void Acknowledged();
    // The armed rules were replaced (Arm, DisarmAll).
    void ArmedChanged();
    // The counters changed: a sample was counted (emitted inside its routing, so a handler must
    // not wait), or they were reset.
    void CountersChanged();

private:
    void OnSample(const TSample &sample);
    void OnMissedCycle();
    // The armed rules' look at a sample (one without readings for a missed cycle).
    void Look(const TSample &sample);
    void Trip(const TTrip &trip);
    void FinishTrip(const TTrip &trip);
    void Warn(const TTrip &warning);

    TChargeCounters counters_;
    TRuleSet rules_;
    uint64_t outputOnCount_ = 0; // the switch-on the last sample belonged to
    bool tripPending_ = false;   // a trip waits for its switch-off
    std::optional<TTrip> notice_;
    std::optional<TTrip> warning_;
    TMeasurementLog *log_ = nullptr;
};
