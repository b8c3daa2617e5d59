// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend window and the measurement log behind the main window's "Trend", "Start log…" and
// "Stop log" items. Samples, the rules' trips and the program's state are kept from the start;
// the trend window is made when first asked for, never at start.

#include "control/MeasurementLog.h"
#include "control/SampleHistory.h"
#include "program/RuleMonitor.h"
#include "ui/SaveFileChooser.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TForm1;
class TTrendWindow;

class TMeasurements : public QObject
{
    Q_OBJECT
public:
    explicit TMeasurements(TForm1 &main);
    ~TMeasurements() override;

    void ShowTrend();
    void StartLog();
    void StopLog();

    void SetFileChooser(SaveFileChooser chooser);
    TTrendWindow *Trend() const { return trend_.get(); }
    const TSampleHistory &History() const { return history_; }
    const TMeasurementLog &Log() const { return log_; }
    // The counters that fill the samples and the log's counter columns, and the stop rules.
    TRuleMonitor &Rules() { return rules_; }
    // The rules' trips since the start, oldest first; a trip older than the history's first
    // sample is no longer in the span of any trend.
    const std::vector<TTrip> &Trips() const { return trips_; }
    // The program's state for the trend window; empty: none.
    void SetProgramText(const QString &text);

private:
    void OnSample(const TSample &sample);
    void OpenLog(const QString &path);
    // The log ended: "<what> <path>: <reason>" in a box.
    void LogFailed(const QString &what, const QString &path, const QString &reason);
    void ShowLogState();

    TForm1 &main_;
    SaveFileChooser choose_ = AskSaveFile;
    unsigned logGeneration_ = 0;
    TSampleHistory history_;
    TMeasurementLog log_;
    TRuleMonitor rules_; // after the log, whose event rows it writes
    std::vector<TTrip> trips_;
    QString programText_;
    std::unique_ptr<TTrendWindow> trend_;
};
