// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend window: per channel the measured voltage and current against time, the setpoints
// as steps, and per series the latest, min, max and mean over the span shown; the stop rules'
// trips marked at their times and a line of the program's state, when there are any. It reads
// the history and draws only while shown and not paused; sampling goes on either way.

#include "control/SampleHistory.h"
#include "program/StopRule.h"
#include "ui/SaveFileChooser.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QPushButton;
class QTableWidget;
class QValueAxis;

enum class TrendSpan { OneMinute, TenMinutes, OneHour, All };

// The series of one channel's chart.
enum class TrendSeries { Voltage, Current, VoltageSet, CurrentSet };

class TTrendWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TTrendWindow(const TSampleHistory &history, QWidget *parent = nullptr);

    void SetFileChooser(SaveFileChooser chooser) { choose_ = std::move(chooser); }
    // A sample was added to the history.
    void SamplesChanged();
    void SetLogStatus(const QString &text);
    // What the charge and energy counters hold, for the table; shown with the next redraw.
    void SetCounts(const TCounts &counts) { counts_ = counts; }
    // The trips so far, oldest first, each marked on both charts at its sample's time.
    void SetTrips(std::vector<TTrip> trips);
    // The program's state, in a line above the charts; hidden while empty.
    void SetProgramText(const QString &text);

    void SetSpan(TrendSpan span);
    TrendSpan Span() const { return span_; }
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // Redraws now, whether shown or not (the image and the bench).
    void Redraw();

    QLineSeries *Series(int channel, TrendSeries which) const;
    // A channel's marks of the trips, in their order; one outside the span shown is hidden.
    const std::vector<QLineSeries *> &Marks(int channel) const;
    // Their labels, the rules, in the same order.
    const std::vector<QGraphicsSimpleTextItem *> &MarkLabels(int channel) const;
    // The history indices [first, last) of the span shown.
    std::pair<size_t, size_t> Shown() const;

    void SaveImage();
    void ExportCsv();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Channel
    {
        QChart *chart = nullptr;
        QChartView *view = nullptr;
        QDateTimeAxis *time = nullptr;
        QValueAxis *volts = nullptr;
        QValueAxis *amps = nullptr;
        std::array<QLineSeries *, 4> series{};
        std::vector<QLineSeries *> marks;
        std::vector<QGraphicsSimpleTextItem *> labels;
    };

    void BuildChannel(int channel, const QString &title);
    void DrawChannel(int channel, size_t first, size_t last);
    void FillStats(size_t first, size_t last);
    void MakeMarks();
    // Each mark from the foot of the volts axis to its top.
    void DrawMarks(int channel, double xLow, double xHigh);
    // Each mark's label at its foot, on the left of it unless the plot ends there.
    void PlaceMarkLabels(int channel);
    double PlotX(std::chrono::steady_clock::time_point t) const;

    const TSampleHistory &history_;
    SaveFileChooser choose_ = AskSaveFile;
    TrendSpan span_ = TrendSpan::TenMinutes;
    bool paused_ = false;
    std::chrono::steady_clock::time_point pausedAt_;
    // The plot's time axis shows wall-clock labels laid out on the monotonic clock.
    bool originSet_ = false;
    std::chrono::steady_clock::time_point originMono_;
    double originWallMs_ = 0;

    std::array<Channel, 3> channels_{}; // 1..2
    QWidget *charts_ = nullptr;
    QComboBox *spanBox_ = nullptr;
    QPushButton *pause_ = nullptr;
    QLabel *logStatus_ = nullptr;
    QLabel *program_ = nullptr;
    QTableWidget *stats_ = nullptr;
    TCounts counts_{};
    std::vector<TTrip> trips_;
};
