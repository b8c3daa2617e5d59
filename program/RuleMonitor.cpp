// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/RuleMonitor.h"

#include "control/Init.h"
#include "control/MeasurementLog.h"
#include "control/SampleAssembly.h"

TRuleMonitor::TRuleMonitor(QObject *parent) : QObject(parent)
{
    outputOnCount_ = ControlState.OutputOnCount;
    SetSampleWatch([this](const TSample &sample) { OnSample(sample); });
    SetMissedCycleWatch([this] { OnMissedCycle(); });
}

TRuleMonitor::~TRuleMonitor()
{
    SetMissedCycleWatch(nullptr);
    SetSampleWatch(nullptr);
}

void TRuleMonitor::Arm(std::vector<TStopRule> rules)
{
    rules_.Arm(std::move(rules));
    emit ArmedChanged();
}

void TRuleMonitor::DisarmAll()
{
    rules_.DisarmAll();
    emit ArmedChanged();
}

void TRuleMonitor::ResetCounters(int channel)
{
    counters_.Reset(channel);
    emit CountersChanged();
}

void TRuleMonitor::Acknowledge()
{
    if (!notice_ && !warning_)
        return;
    notice_.reset();
    warning_.reset();
    emit Acknowledged();
}

void TRuleMonitor::OnSample(const TSample &sample)
{
    // Called by the router; whatever goes wrong here must not reach the routing.
    try {
        // The output went off and on again since the last sample: nothing in between counts,
        // and no run goes on across it.
        if (ControlState.OutputOnCount != outputOnCount_) {
            outputOnCount_ = ControlState.OutputOnCount;
            counters_.Break();
            rules_.RestartRuns();
        }
        counters_.Add(sample);
        emit CountersChanged();
        Look(sample);
    } catch (...) {
    }
}

void TRuleMonitor::OnMissedCycle()
{
    try {
        if (ControlState.OutputOnCount != outputOnCount_) {
            outputOnCount_ = ControlState.OutputOnCount;
            counters_.Break();
            rules_.RestartRuns();
        }
        // Nothing was read: the counters have nothing to count, the rules nothing to see.
        TSample nothing;
        nothing.monotonic = std::chrono::steady_clock::now();
        nothing.wall = std::chrono::system_clock::now();
        Look(nothing);
    } catch (...) {
    }
}

void TRuleMonitor::Look(const TSample &sample)
{
    if (!rules_.Any() || tripPending_)
        return;
    // The supply reports its output off: there is nothing left to stop.
    if (sample.output == false || !ControlState.OutputOn) {
        rules_.RestartRuns();
        return;
    }
    const double secondsOn =
        std::chrono::duration<double>(sample.monotonic - ControlState.OutputOnSince).count();
    std::vector<TTrip> warnings;
    const std::optional<TTrip> trip = rules_.Feed(sample, counters_.Counts(), secondsOn, &warnings);
    // The switch-off first: a warning's notice must not hold it up.
    if (trip)
        Trip(*trip);
    else
        for (const TTrip &warning : warnings)
            Warn(warning);
}

void TRuleMonitor::Trip(const TTrip &trip)
{
    // Queued before anything that may fail, after the routing of the reply that completed the
    // sample (and after the sample's own log row): the output action waits, and must not wait
    // inside the router.
    QMetaObject::invokeMethod(
        this, [this, trip] { FinishTrip(trip); }, Qt::QueuedConnection);
    tripPending_ = true;
    notice_ = trip;
    if (FrontPanelSet())
        Panel().SetStatusText(StatusPanel::Panel1, TripText(trip));
}

void TRuleMonitor::FinishTrip(const TTrip &trip)
{
    tripPending_ = false;
    // Whatever fails on the way, the output goes off; no exception leaves for Qt.
    try {
        if (log_)
            log_->AppendEvent(TripText(trip), trip.wall, trip.monotonic);
    } catch (...) {
    }
    try {
        emit Tripped(trip);
    } catch (...) {
    }
    RunHandler([] { SwitchOutput(false); });
}

void TRuleMonitor::Warn(const TTrip &warning)
{
    warning_ = warning;
    const std::string text = TripText(warning);
    if (FrontPanelSet())
        Panel().SetStatusText(StatusPanel::Panel1, text);
    // After the sample's own log row, as a trip's.
    QMetaObject::invokeMethod(
        this,
        [this, warning, text] {
            try {
                if (log_)
                    log_->AppendEvent(text, warning.wall, warning.monotonic);
                emit Warned(warning);
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}
