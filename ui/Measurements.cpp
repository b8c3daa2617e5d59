// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Measurements.h"

#include "control/Init.h"
#include "control/SampleAssembly.h"
#include "ui/TrendWindow.h"
#include "ui/Unit1.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

QString LogCaption()
{
    return QCoreApplication::translate("TMeasurements", "Log");
}

void EnableAction(TForm1 &main, const char *name, bool enabled)
{
    if (QAction *action = main.findChild<QAction *>(QLatin1String(name)))
        action->setEnabled(enabled);
}

} // namespace

TMeasurements::TMeasurements(TForm1 &main) : main_(main)
{
    connect(&main, &TForm1::TrendRequested, this, [this] { RunHandler([this] { ShowTrend(); }); });
    connect(&main, &TForm1::StartLogRequested, this,
            [this] { RunHandler([this] { StartLog(); }); });
    connect(&main, &TForm1::StopLogRequested, this, [this] { RunHandler([this] { StopLog(); }); });
    EnableAction(main_, "StopLog1", false);
    rules_.SetEventLog(&log_);
    connect(&rules_, &TRuleMonitor::Tripped, this, [this](const TTrip &trip) {
        trips_.push_back(trip);
        if (trend_)
            trend_->SetTrips(trips_);
    });
    // From the start, so that a trend window opened later shows what came before it.
    SetSampleSink([this](const TSample &sample) { OnSample(sample); });
}

TMeasurements::~TMeasurements()
{
    SetSampleSink(nullptr);
    log_.Close();
}

void TMeasurements::SetFileChooser(SaveFileChooser chooser)
{
    choose_ = chooser;
    if (trend_)
        trend_->SetFileChooser(std::move(chooser));
}

void TMeasurements::OnSample(const TSample &sample)
{
    // Called by the router; whatever goes wrong here must not reach the routing.
    try {
        // The rule monitor, the sample watch, has counted this sample already.
        const TCounts counts = rules_.Counters().Counts();
        history_.Add(sample);
        log_.Append(sample, counts);
        if (trend_) {
            trend_->SetCounts(counts);
            trend_->SamplesChanged();
        }
    } catch (...) {
    }
}

void TMeasurements::ShowTrend()
{
    if (!trend_) {
        trend_ = std::make_unique<TTrendWindow>(history_);
        trend_->SetFileChooser(choose_);
        trend_->SetCounts(rules_.Counters().Counts());
        trend_->SetTrips(trips_);
        trend_->SetProgramText(programText_);
        ShowLogState();
        // Right of the main window, else left of it, else as far right as the screen allows.
        const QRect main = main_.frameGeometry();
        const int width = trend_->frameGeometry().width();
        QPoint at(main.right() + 8, main.top());
        if (const QScreen *screen = main_.screen()) {
            const QRect room = screen->availableGeometry();
            if (at.x() + width > room.right()) {
                at.setX(main.left() - 8 - width);
                if (at.x() < room.left())
                    at.setX(std::max(room.left(), room.right() - width));
            }
        }
        trend_->move(at);
    }
    trend_->show();
    trend_->raise();
    trend_->activateWindow();
}

void TMeasurements::SetProgramText(const QString &text)
{
    programText_ = text;
    if (trend_)
        trend_->SetProgramText(text);
}

void TMeasurements::StartLog()
{
    // Over the trend window when it is shown, else over the main window, which it then keeps
    // from input until answered.
    QWidget *over = trend_ && trend_->isVisible() ? static_cast<QWidget *>(trend_.get()) : &main_;
    choose_(over, tr("Start log\u2026"),
            DocumentsFileNow(QStringLiteral("psupanel-log"), QStringLiteral("csv")),
            QStringLiteral("CSV (*.csv)"),
            [this](const QString &path) { RunHandler([this, path] { OpenLog(path); }); });
}

void TMeasurements::OpenLog(const QString &path)
{
    TMeasurementLog::Events events;
    // The log's thread reports through the UI queue; nothing arrives once this is gone.
    events.rowWritten = [this](size_t) {
        QMetaObject::invokeMethod(
            this, [this] { ShowLogState(); }, Qt::QueuedConnection);
    };
    // A failure report of an earlier log must not end the one started after it.
    const unsigned generation = ++logGeneration_;
    const auto report = [this, path, generation](const QString &what) {
        return [this, path, generation, what](const std::string &reason) {
            const QString why = QString::fromStdString(reason);
            QMetaObject::invokeMethod(
                this,
                [this, path, why, generation, what] {
                    if (generation == logGeneration_)
                        LogFailed(what, path, why);
                },
                Qt::QueuedConnection);
        };
    };
    events.failed = report(tr("The log stopped: cannot write"));
    events.notOpened = report(tr("Cannot open the log"));
    std::string reason;
    if (!log_.Open(path.toStdString(), std::move(events), &reason)) {
        ShowLogState();
        ShowFileError(nullptr, LogCaption(), tr("Cannot open the log"), path,
                      QString::fromStdString(reason));
        return;
    }
    ShowLogState();
}

void TMeasurements::StopLog()
{
    log_.Close();
    ShowLogState();
}

void TMeasurements::LogFailed(const QString &what, const QString &path, const QString &reason)
{
    log_.Close();
    ShowLogState();
    ShowFileError(nullptr, LogCaption(), what, path, reason);
}

void TMeasurements::ShowLogState()
{
    const bool running = log_.Running();
    EnableAction(main_, "StopLog1", running);
    if (!trend_)
        return;
    const size_t rows = log_.RowsWritten();
    trend_->SetLogStatus(running ? tr("Logging to %1: %2 %3")
                                       .arg(QString::fromStdString(log_.Path()))
                                       .arg(rows)
                                       .arg(rows == 1 ? tr("row") : tr("rows"))
                                 : tr("Not logging"));
}
