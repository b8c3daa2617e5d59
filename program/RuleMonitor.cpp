// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/RuleMonitor.h"

#include "control/Init.h"
#include "control/MeasurementLog.h"
#include "control/SampleAssembly.h"

TRuleMonitor::TRuleMonitor(QObject *parent) : QObject(parent)
{
    outputOnCount_ = ControlState.OutputOnCount;
    SetSampleWatch([this](const TSample &sample) { OnSample(sample); });
}

TRuleMonitor::~TRuleMonitor()
{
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
    if (!notice_)
        return;
    notice_.reset();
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
        if (!rules_.Any() || tripPending_)
            return;
        // The supply reports its output off: there is nothing left to stop.
        if (sample.output == false || !ControlState.OutputOn) {
            rules_.RestartRuns();
            return;
        }
        const double secondsOn =
            std::chrono::duration<double>(sample.monotonic - ControlState.OutputOnSince).count();
        if (const std::optional<TTrip> trip = rules_.Feed(sample, counters_.Counts(), secondsOn))
            Trip(*trip);
    } catch (...) {
    }
}

void TRuleMonitor::Trip(const TTrip &trip)
{
    notice_ = trip;
    tripPending_ = true;
    const std::string text = TripText(trip);
    if (FrontPanelSet())
        Panel().SetStatusText(StatusPanel::Panel1, text);
    // After the routing of the reply that completed the sample (and after the sample's own log
    // row): the output action waits, and must not wait inside the router.
    QMetaObject::invokeMethod(
        this,
        [this, trip, text] {
            tripPending_ = false;
            if (log_)
                log_->AppendEvent(text, trip.wall, trip.monotonic);
            emit Tripped(trip);
            RunHandler([] { SwitchOutput(false); });
        },
        Qt::QueuedConnection);
}
