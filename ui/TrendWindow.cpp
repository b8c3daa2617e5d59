// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TrendWindow.h"

#include "control/SampleCsv.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Above this many samples a measured series is drawn as the min and max of each of this many
// buckets: a day of samples looks the same and draws in a fraction of the time.
constexpr size_t kBuckets = 800;

// The position in this array is the row in the span box and the value of TrendSpan, and it also
// indexes kSpanSeconds, so all of them must keep the same order. The macro only marks the text for
// translation; the constructor translates it with tr().
const char *const kSpanNames[] = {
    QT_TRANSLATE_NOOP("TTrendWindow", "1 min"), QT_TRANSLATE_NOOP("TTrendWindow", "10 min"),
    QT_TRANSLATE_NOOP("TTrendWindow", "1 h"), QT_TRANSLATE_NOOP("TTrendWindow", "all")};
// 0 stands for no limit: Shown then starts at the first sample and the time axis at that sample's
// time.
constexpr int kSpanSeconds[] = {60, 600, 3600, 0};

// Indexed by the value of TrendSeries. The order carries meaning: even entries are volts and odd
// ones amps, the first two are readings and the last two setpoints. BuildChannel and DrawChannel
// pick axis, colour, dash and drawing method from that.
const char *const kSeriesNames[] = {"V", "A", QT_TRANSLATE_NOOP("TTrendWindow", "V set"),
                                    QT_TRANSLATE_NOOP("TTrendWindow", "A set")};

// Per row of the statistics table: the channel and what it holds.
struct StatRow
{
    const char *name;
    int channel;
    std::optional<Quantity> quantity; // empty: the channel's power
};
// The position here is the table row. The row names and FillStats both walk this array, and the
// table's size is derived from it, so a row can be added or moved here alone.
const StatRow kStatRows[] = {
    {"CH1 V", 1, Quantity::VOut1},
    {"CH1 A", 1, Quantity::IOut1},
    {QT_TRANSLATE_NOOP("TTrendWindow", "CH1 V set"), 1, Quantity::VSet1},
    {QT_TRANSLATE_NOOP("TTrendWindow", "CH1 A set"), 1, Quantity::ISet1},
    {"CH1 W", 1, std::nullopt},
    {"CH2 V", 2, Quantity::VOut2},
    {"CH2 A", 2, Quantity::IOut2},
    {QT_TRANSLATE_NOOP("TTrendWindow", "CH2 V set"), 2, Quantity::VSet2},
    {QT_TRANSLATE_NOOP("TTrendWindow", "CH2 A set"), 2, Quantity::ISet2},
    {"CH2 W", 2, std::nullopt},
};

// After them, per channel, what the counters hold now, whatever the span.
struct CountRow
{
    const char *name;
    int channel;
    bool energy; // Wh, else Ah
};
// These rows follow the ten above, so the first one is table row 10.
const CountRow kCountRows[] = {
    {"CH1 Ah", 1, false},
    {"CH1 Wh", 1, true},
    {"CH2 Ah", 2, false},
    {"CH2 Wh", 2, true},
};

// Channels are numbered from 1, while the counters are indexed from 0.
std::optional<double> CountValue(const TCounts &counts, const CountRow &row)
{
    const TChannelCount &count = counts[row.channel == 1 ? 0 : 1];
    return row.energy ? count.wattHours : count.ampereHours;
}

// The channel must be 1 or 2, and the columns follow the order of kSeriesNames. Channel 2 with
// series value 2 reads kMap[1][2], which is VSet2.
Quantity QuantityFor(int channel, TrendSeries which)
{
    static const Quantity kMap[2][4] = {
        {Quantity::VOut1, Quantity::IOut1, Quantity::VSet1, Quantity::ISet1},
        {Quantity::VOut2, Quantity::IOut2, Quantity::VSet2, Quantity::ISet2}};
    return kMap[channel - 1][static_cast<int>(which)];
}

// Empty when the sample holds no such value; FillStats then leaves that sample out of the row.
std::optional<double> StatValue(const TSample &sample, const StatRow &row)
{
    return row.quantity ? sample.Value(*row.quantity) : sample.Power(row.channel);
}

// Three decimals with a point as separator, whatever the user's locale.
QString Number(double value)
{
    return QString::number(value, 'f', 3);
}

// Round ticks covering [low, high]. Only what changed is set: each change lays the chart out
// again, and the data moves a little with every sample.
void SetNiceRange(QValueAxis &axis, double low, double high)
{
    // Aims at about four intervals. high must be greater than low, or the logarithm below has no
    // finite result; Range::Padded provides for that.
    const double raw = (high - low) / 4;
    // The power of ten at or below raw, so raw / magnitude lies from 1 up to 10. For readings from
    // 11.5 to 12.5, padded to 11.45 and 12.55, raw is 0.275 and magnitude 0.1; the loop below
    // passes over 0.1, 0.2 and 0.25 and takes 0.5 as the step.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Kept when raw is more than five times the magnitude and no multiplier in the loop is large
    // enough.
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
        if (raw <= m * magnitude) {
            step = m * magnitude;
            break;
        }
    }
    // Both ends are rounded outward to whole steps, so the data stays inside and each tick falls
    // on a round value. With step 0.5, 11.45 to 12.55 becomes 11 to 13, which takes five ticks,
    // both ends included.
    const double from = std::floor(low / step) * step;
    const double to = std::ceil(high / step) * step;
    const int ticks = static_cast<int>(std::lround((to - from) / step)) + 1;
    // Finds the fewest decimals that write the step exactly: 0.25 needs two, because 0.25 and 2.5
    // are not whole but 25 is. The tolerance absorbs binary rounding, and six decimals is the
    // limit.
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    const QString format = QStringLiteral("%.%1f").arg(decimals);
    if (axis.tickCount() != ticks)
        axis.setTickCount(ticks);
    if (axis.min() != from || axis.max() != to)
        axis.setRange(from, to);
    if (axis.labelFormat() != format)
        axis.setLabelFormat(format);
}

// FillStats calls this for every cell at each redraw; a cell whose text stays the same is left
// alone, so it causes no change in the table.
void SetText(QTableWidgetItem *item, const QString &text)
{
    if (item->text() != text)
        item->setText(text);
}

// Starts inverted, so the first value added sets both ends, and low > high means that nothing was
// added.
struct Range
{
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    void Add(const QList<QPointF> &points)
    {
        for (const QPointF &p : points)
            Add(p.y());
    }
    // A little room above and below; a flat line gets a band around it.
    std::pair<double, double> Padded() const
    {
        // Without data the axis still needs a range of some width.
        if (low > high)
            return {0, 1};
        const double span = high - low;
        // The band is a tenth of the value but at least 0.01 each way: a steady 12 V gives 10.8 to
        // 13.2, and a steady 0 gives -0.01 to 0.01. A zero-width range would break the step
        // calculation in SetNiceRange.
        if (span < 1e-9) {
            const double pad = std::max(std::fabs(low) * 0.1, 0.01);
            return {low - pad, high + pad};
        }
        return {low - span * 0.05, high + span * 0.05};
    }
};

} // namespace

// Builds the controls, one chart per channel and the table, and connects the signals last. Nothing
// is plotted here; the first Redraw comes from showEvent.
TTrendWindow::TTrendWindow(const TSampleHistory &history, QWidget *parent)
    : QWidget(parent, Qt::Window), history_(history)
{
    setObjectName(QStringLiteral("Trend"));
    setWindowTitle(tr("Trend"));

    auto *controls = new QHBoxLayout;
    spanBox_ = new QComboBox(this);
    spanBox_->setObjectName(QStringLiteral("TrendSpan"));
    for (const char *name : kSpanNames)
        spanBox_->addItem(tr(name));
    // The box's signal is connected only at the end of the constructor, so this does not call
    // SetSpan.
    spanBox_->setCurrentIndex(static_cast<int>(span_));
    pause_ = new QPushButton(tr("Pause"), this);
    pause_->setObjectName(QStringLiteral("TrendPause"));
    auto *image = new QPushButton(tr("Save image\u2026"), this);
    image->setObjectName(QStringLiteral("TrendSaveImage"));
    auto *csv = new QPushButton(tr("Export CSV\u2026"), this);
    csv->setObjectName(QStringLiteral("TrendExportCsv"));
    logStatus_ = new QLabel(this);
    logStatus_->setObjectName(QStringLiteral("TrendLogStatus"));
    // Named for the accessibility bus as the main window's controls are.
    spanBox_->setAccessibleName(tr("Time span"));
    auto *spanLabel = new QLabel(tr("Span"), this);
    spanLabel->setBuddy(spanBox_);
    controls->addWidget(spanLabel);
    controls->addWidget(spanBox_);
    controls->addWidget(pause_);
    controls->addWidget(image);
    controls->addWidget(csv);
    controls->addStretch(1);
    controls->addWidget(logStatus_);

    // The charts get a container of their own because SaveImage grabs this widget: the picture
    // then holds both charts but neither the controls nor the table.
    charts_ = new QWidget(this);
    charts_->setObjectName(QStringLiteral("TrendCharts"));
    auto *chartLayout = new QVBoxLayout(charts_);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    BuildChannel(1, tr("CHANNEL1"));
    BuildChannel(2, tr("CHANNEL2"));
    // channels_ is indexed by the channel number itself, and BuildChannel must have made the view
    // before it is added.
    for (int channel = 1; channel <= 2; ++channel)
        chartLayout->addWidget(channels_[channel].view);

    stats_ =
        new QTableWidget(static_cast<int>(std::size(kStatRows) + std::size(kCountRows)), 4, this);
    stats_->setObjectName(QStringLiteral("TrendStats"));
    stats_->setHorizontalHeaderLabels({tr("latest"), tr("min"), tr("max"), tr("mean")});
    QStringList rowNames;
    for (const StatRow &row : kStatRows)
        rowNames << tr(row.name);
    for (const CountRow &row : kCountRows)
        rowNames << tr(row.name);
    stats_->setVerticalHeaderLabels(rowNames);
    stats_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stats_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A table widget's cell has no item until one is set. FillStats uses the items without a null
    // check, so every cell gets one here.
    for (int r = 0; r < stats_->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            stats_->setItem(r, c, new QTableWidgetItem);
    stats_->setMinimumWidth(300);
    stats_->setAccessibleName(tr("Statistics of the span shown"));
    // The table's corner button selects it all; it is a control too.
    if (auto *corner = stats_->findChild<QAbstractButton *>())
        corner->setAccessibleName(tr("Select all statistics"));

    program_ = new QLabel(this);
    program_->setObjectName(QStringLiteral("TrendProgram"));
    program_->hide();

    auto *body = new QHBoxLayout;
    body->addWidget(charts_, 3);
    body->addWidget(stats_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(program_);
    layout->addLayout(body, 1);
    resize(1000, 620);

    connect(spanBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetSpan(static_cast<TrendSpan>(index)); });
    connect(pause_, &QPushButton::clicked, this, [this] { SetPaused(!paused_); });
    connect(image, &QPushButton::clicked, this, [this] { SaveImage(); });
    connect(csv, &QPushButton::clicked, this, [this] { ExportCsv(); });
}

// Nothing made here is deleted by hand: the chart takes ownership of its axes and series, the view
// takes the chart, and charts_ is the view's parent.
void TTrendWindow::BuildChannel(int channel, const QString &title)
{
    Channel &c = channels_[channel];
    c.chart = new QChart;
    c.chart->setTitle(title);
    c.chart->legend()->setAlignment(Qt::AlignBottom);
    c.time = new QDateTimeAxis;
    c.time->setFormat(QStringLiteral("HH:mm:ss"));
    c.time->setTickCount(6);
    c.volts = new QValueAxis;
    c.volts->setTitleText(QStringLiteral("V"));
    c.amps = new QValueAxis;
    c.amps->setTitleText(QStringLiteral("A"));
    // The axes have to be in the chart before a series can be attached to them in the loop below.
    c.chart->addAxis(c.time, Qt::AlignBottom);
    c.chart->addAxis(c.volts, Qt::AlignLeft);
    c.chart->addAxis(c.amps, Qt::AlignRight);
    // Volts blue, amps vermillion (Okabe and Ito's palette): the pair stays apart for the
    // common red-green and blue-yellow deficiencies, and the setpoint differs from its reading
    // by the dash, not by a shade.
    const QColor colours[] = {QColor(0x00, 0x72, 0xb2), QColor(0xd5, 0x5e, 0x00)};
    // Each legend entry a stroke of its series' pen: dashed for a setpoint, solid for a reading,
    // rather than the same filled square for both.
    c.chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    // s is the TrendSeries value: s % 2 chooses volts or amps, and s < 2 tells a reading from a
    // setpoint.
    for (int s = 0; s < 4; ++s) {
        auto *series = new QLineSeries;
        series->setName(tr(kSeriesNames[s]));
        series->setObjectName(QStringLiteral("Ch%1_%2").arg(channel).arg(s));
        QPen pen(colours[s % 2]);
        pen.setWidthF(s < 2 ? 1.5 : 1.0);
        if (s >= 2)
            pen.setStyle(Qt::DashLine);
        series->setPen(pen);
        c.chart->addSeries(series);
        // Attaching works only once the series has been added to the chart. All four share the
        // time axis, and each reading shares its value axis with its setpoint.
        series->attachAxis(c.time);
        series->attachAxis(s % 2 == 0 ? c.volts : c.amps);
        c.series[s] = series;
    }
    // The plot area also changes on a resize or when axis labels get wider, without a new sample,
    // so the label placement follows this signal.
    connect(c.chart, &QChart::plotAreaChanged, this, [this, channel] { PlaceMarkLabels(channel); });
    c.view = new QChartView(c.chart, charts_);
    c.view->setAccessibleName(tr("Channel %1 trend").arg(channel));
    c.view->setRenderHint(QPainter::Antialiasing, false);
    c.view->setMinimumHeight(220);
}

// Null for a channel other than 1 or 2. The chart keeps ownership of the series returned.
QLineSeries *TTrendWindow::Series(int channel, TrendSeries which) const
{
    if (channel < 1 || channel > 2)
        return nullptr;
    return channels_[channel].series[static_cast<int>(which)];
}

void TTrendWindow::SetLogStatus(const QString &text)
{
    logStatus_->setText(text);
}

// Serves both the box and callers in code. A call from code changes the box, whose signal enters
// this method again; the indexes then agree, so it goes no deeper. It redraws while paused too,
// showing the new span up to the moment of the pause.
void TTrendWindow::SetSpan(TrendSpan span)
{
    span_ = span;
    if (spanBox_->currentIndex() != static_cast<int>(span))
        spanBox_->setCurrentIndex(static_cast<int>(span));
    if (isVisible())
        Redraw();
}

void TTrendWindow::SetPaused(bool paused)
{
    // The end of the view is fixed only on the change to paused, so a second call with true does
    // not move it. It is the time of the newest sample, or the present time when there is none.
    if (paused && !paused_)
        pausedAt_ = history_.Empty() ? Clock::now() : history_.Latest().monotonic;
    paused_ = paused;
    pause_->setText(paused ? tr("Resume") : tr("Pause"));
    // Resuming redraws at once to bring in the samples that arrived during the pause; pausing
    // leaves the plot as it stands.
    if (!paused && isVisible())
        Redraw();
}

// A hidden or paused window does no drawing work; showEvent or SetPaused catches up later.
void TTrendWindow::SamplesChanged()
{
    if (!paused_ && isVisible())
        Redraw();
}

// Redraws even when paused, since the span may have been changed while the window was hidden.
void TTrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Redraw();
}

// The samples on view as a half-open range of indexes, first included and last excluded. The
// charts, the table and the CSV export all take their samples from it.
std::pair<size_t, size_t> TTrendWindow::Shown() const
{
    if (history_.Empty())
        return {0, 0};
    // The view ends at the newest sample, not at the present time, so it stands still when samples
    // stop coming. The nanosecond added below puts last just after a sample taken exactly at the
    // end, which keeps that sample in the range.
    const Clock::time_point end = paused_ ? pausedAt_ : history_.Latest().monotonic;
    // Samples after the pause are not shown until the view resumes.
    const size_t last = history_.FirstAtOrAfter(end + std::chrono::nanoseconds(1));
    const int seconds = kSpanSeconds[static_cast<int>(span_)];
    const size_t first =
        seconds == 0 ? 0 : history_.FirstAtOrAfter(end - std::chrono::seconds(seconds));
    // Keeps first from passing last, because DrawChannel subtracts them as unsigned numbers.
    return {std::min(first, last), last};
}

// Milliseconds of wall time, as the date axis expects, but measured from the first sample on the
// monotonic clock. A change of the system clock therefore neither bends nor folds the curve: a
// sample 2.5 s after the origin is always 2500 to its right.
double TTrendWindow::PlotX(Clock::time_point t) const
{
    return originWallMs_ + std::chrono::duration<double, std::milli>(t - originMono_).count();
}

void TTrendWindow::Redraw()
{
    // The origin is taken once and then kept, so a sample keeps its x position from one redraw to
    // the next.
    if (!originSet_ && !history_.Empty()) {
        const TSample &first = history_.At(0);
        originMono_ = first.monotonic;
        originWallMs_ = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(first.wall.time_since_epoch())
                .count());
        originSet_ = true;
    }
    // One range serves both charts and the table, so the figures belong to the curves beside them.
    const auto [first, last] = Shown();
    for (int channel = 1; channel <= 2; ++channel)
        DrawChannel(channel, first, last);
    FillStats(first, last);
}

void TTrendWindow::DrawChannel(int channel, size_t first, size_t last)
{
    Channel &c = channels_[channel];
    const size_t count = last - first;
    Range volts, amps;
    for (int s = 0; s < 4; ++s) {
        const Quantity q = QuantityFor(channel, static_cast<TrendSeries>(s));
        QList<QPointF> points;
        // Reduction starts above 1600 samples, the point where two per bucket become fewer than
        // the samples themselves. Setpoints never take this branch; theirs already reduces to
        // corners.
        if (s < 2 && count > 2 * kBuckets) {
            points.reserve(static_cast<qsizetype>(2 * kBuckets));
            for (size_t b = 0; b < kBuckets; ++b) {
                // Multiplying before dividing makes the buckets meet without gaps and end exactly
                // at last. With 2000 samples they start at 0, 2, 5 and so on, and the final one
                // covers 1997 to 1999.
                const size_t from = first + count * b / kBuckets;
                const size_t to = first + count * (b + 1) / kBuckets;
                // Holds indexes rather than values, so that each extreme is plotted at the time it
                // occurred.
                std::optional<size_t> low, high;
                for (size_t i = from; i < to; ++i) {
                    const auto v = history_.At(i).Value(q);
                    if (!v)
                        continue;
                    if (!low || *v < *history_.At(*low).Value(q))
                        low = i;
                    if (!high || *v > *history_.At(*high).Value(q))
                        high = i;
                }
                // No reading in the whole bucket: it adds no point, and the line runs straight on
                // to the next bucket that has one.
                if (!low)
                    continue;
                // The earlier extreme goes first, so the line does not run backwards in time.
                for (size_t i : {std::min(*low, *high), std::max(*low, *high)}) {
                    points.append({PlotX(history_.At(i).monotonic), *history_.At(i).Value(q)});
                    // The minimum and maximum are the same sample, as with constant readings, so
                    // one point is enough.
                    if (*low == *high)
                        break;
                }
            }
        } else if (s < 2) {
            points.reserve(static_cast<qsizetype>(count));
            for (size_t i = first; i < last; ++i)
                if (const auto v = history_.At(i).Value(q))
                    points.append({PlotX(history_.At(i).monotonic), *v});
        } else {
            // A setpoint holds until a reading differs: a corner at each change.
            std::optional<double> held;
            double lastX = 0;
            // Readings of 5, 5, 12 and 12 at x = 0, 1, 2 and 3 give the points (0, 5), (2, 5), (2,
            // 12) and (3, 12): a level line, a vertical step and another level line.
            for (size_t i = first; i < last; ++i) {
                const auto v = history_.At(i).Value(q);
                if (!v)
                    continue;
                lastX = PlotX(history_.At(i).monotonic);
                if (!held) {
                    points.append({lastX, *v});
                } else if (*held != *v) {
                    points.append({lastX, *held});
                    points.append({lastX, *v});
                }
                held = v;
            }
            // Extends the level line to the last reading, unless a corner was already placed
            // there. When held has a value, points has at least one entry.
            if (held && points.back().x() != lastX)
                points.append({lastX, *held});
        }
        (s % 2 == 0 ? volts : amps).Add(points);
        // Replacing all points in one call updates the chart once instead of once per point.
        c.series[s]->replace(points);
    }
    const auto [vLow, vHigh] = volts.Padded();
    const auto [aLow, aHigh] = amps.Padded();
    SetNiceRange(*c.volts, vLow, vHigh);
    SetNiceRange(*c.amps, aLow, aHigh);

    double xLow, xHigh;
    const int seconds = kSpanSeconds[static_cast<int>(span_)];
    // With no samples the axis shows the time up to now, over the chosen span, or one minute for
    // the span without a limit.
    if (count == 0) {
        const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
        xLow = now - (seconds ? seconds : 60) * 1000.0;
        xHigh = now;
    } else {
        xHigh = PlotX(history_.At(last - 1).monotonic);
        // A fixed span keeps its full width even when the history is shorter, so the curve starts
        // part of the way across the chart.
        xLow = seconds ? xHigh - seconds * 1000.0 : PlotX(history_.At(first).monotonic);
        // Only the unlimited span can be this short, for example with a single sample; the minute
        // shown instead avoids an axis of no width.
        if (xHigh - xLow < 1000.0)
            xLow = xHigh - 60000.0;
    }
    // The fixed spans end at one hour, so only the unlimited one can pass three hours and change
    // to labels with the day.
    const QString format =
        xHigh - xLow > 3.0 * 3600 * 1000 ? QStringLiteral("dd HH:mm") : QStringLiteral("HH:mm:ss");
    if (c.time->format() != format)
        c.time->setFormat(format);
    c.time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(xLow)),
                     QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(xHigh)));
    DrawMarks(channel, xLow, xHigh);
}

// Works on every sample in the range, not on the reduced points of the chart. Cells without a
// value show a dash.
void TTrendWindow::FillStats(size_t first, size_t last)
{
    for (size_t r = 0; r < std::size(kStatRows); ++r) {
        const StatRow &row = kStatRows[r];
        std::optional<double> latest;
        double low = 0, high = 0, sum = 0;
        size_t n = 0;
        for (size_t i = first; i < last; ++i) {
            const auto v = StatValue(history_.At(i), row);
            if (!v)
                continue;
            // The first value found sets both extremes; the zeros they start with must not count
            // as readings.
            low = n ? std::min(low, *v) : *v;
            high = n ? std::max(high, *v) : *v;
            sum += *v;
            ++n;
            // The last sample that had this value, which may be older than the newest sample on
            // view.
            latest = v;
        }
        const int rowIndex = static_cast<int>(r);
        const QString none = QStringLiteral("-");
        SetText(stats_->item(rowIndex, 0), latest ? Number(*latest) : none);
        SetText(stats_->item(rowIndex, 1), n ? Number(low) : none);
        SetText(stats_->item(rowIndex, 2), n ? Number(high) : none);
        // A plain average over the samples that had a value; the time between them carries no
        // weight.
        SetText(stats_->item(rowIndex, 3), n ? Number(sum / static_cast<double>(n)) : none);
    }
    for (size_t r = 0; r < std::size(kCountRows); ++r) {
        const std::optional<double> latest = CountValue(counts_, kCountRows[r]);
        const int rowIndex = static_cast<int>(std::size(kStatRows) + r);
        const QString none = QStringLiteral("-");
        SetText(stats_->item(rowIndex, 0), latest ? Number(*latest) : none);
        // A counter has only its present value, so the other three columns stay a dash.
        for (int c = 1; c < 4; ++c)
            SetText(stats_->item(rowIndex, c), none);
    }
}

void TTrendWindow::SaveImage()
{
    choose_(this, tr("Save image\u2026"),
            DocumentsFileNow(QStringLiteral("psupanel-trend"), QStringLiteral("png")),
            tr("PNG image (*.png)"), [this](const QString &path) {
                // The plot as it is when the file is chosen; only the write waits for the disk.
                Redraw();
                // The picture is grabbed and encoded here in memory, because widgets may only be
                // used on the UI thread; the background write gets finished bytes.
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                charts_->grab().save(&buffer, "PNG");
                WriteFileInBackground(path, std::move(png), this, [this, path](const QString &why) {
                    ShowFileError(this, tr("Trend"), tr("Cannot save the image"), path, why);
                });
            });
}

void TTrendWindow::ExportCsv()
{
    choose_(this, tr("Export CSV\u2026"),
            DocumentsFileNow(QStringLiteral("psupanel-trend"), QStringLiteral("csv")),
            QStringLiteral("CSV (*.csv)"), [this](const QString &path) {
                // The range is taken once the file has been chosen, so samples that came in before
                // that are included unless the view is paused.
                const auto [first, last] = Shown();
                std::string text = CsvHeader();
                // Writes each sample on view, without the chart's reduction, and passes the first
                // one's time as the reference for every row. With no samples the loop does not
                // run, so no sample is accessed and the file holds just the header.
                for (size_t i = first; i < last; ++i)
                    text += CsvRow(history_.At(i), history_.At(first).monotonic);
                WriteFileInBackground(
                    path, QByteArray::fromStdString(text), this, [this, path](const QString &why) {
                        ShowFileError(this, tr("Trend"), tr("Cannot export to"), path, why);
                    });
            });
}
