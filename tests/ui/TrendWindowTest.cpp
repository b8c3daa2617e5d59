// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window over a history made for each test: what each series holds for the span
// chosen, steps for the setpoints, gaps for missing values, the statistics, pause, and the
// image and CSV it saves.

#include "ui/TrendWindow.h"
#include "control/SampleCsv.h"
#include "tests/ui/FileChecks.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono;

const steady_clock::time_point kT0 = steady_clock::now();

// A sample every 3 s from kT0: channel 1 at 12 V / 0.5 A, channel 2 at 5 V / 1 A, plus i/1000.
TSample Cycle(int i)
{
    TSample s;
    s.monotonic = kT0 + seconds(3 * i);
    s.wall = system_clock::time_point(seconds(1797440645LL + 3 * i));
    const double d = i / 1000.0;
    s.values = {12.0 + d, 0.5 + d, 5.0 + d, 1.0 + d, 12.0, 0.5, 5.0, 1.0};
    s.mode = OutputMode::Independent;
    s.output = true;
    return s;
}

class TrendWindow : public ::testing::Test
{
protected:
    void SetUp() override { window.SetFileChooser(AnswerWith(chosen, suggestions)); }
    void TearDown() override { CloseFileErrorBoxes(); }

    void Add(int from, int to)
    {
        for (int i = from; i < to; ++i)
            history.Add(Cycle(i));
        window.SamplesChanged();
    }
    QList<QPointF> Points(int channel, TrendSeries which)
    {
        return window.Series(channel, which)->points();
    }
    QString Stat(int row, int column)
    {
        return window.findChild<QTableWidget *>("TrendStats")->item(row, column)->text();
    }
    void Show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    TSampleHistory history;
    TTrendWindow window{history};
    QTemporaryDir dir;
    QString chosen;
    QStringList suggestions;
};

TEST_F(TrendWindow, EachSpanShowsItsSamples)
{
    Add(0, 1300); // 65 minutes
    Show();
    const struct
    {
        TrendSpan span;
        qsizetype points;
    } rows[] = {
        {TrendSpan::OneMinute, 21}, // 60 s at 3 s, both ends
        {TrendSpan::TenMinutes, 201},
        {TrendSpan::OneHour, 1201},
        {TrendSpan::All, 1300},
    };
    for (const auto &row : rows) {
        window.SetSpan(row.span);
        for (int channel = 1; channel <= 2; ++channel) {
            for (TrendSeries which : {TrendSeries::Voltage, TrendSeries::Current}) {
                const QList<QPointF> points = Points(channel, which);
                ASSERT_EQ(points.size(), row.points) << static_cast<int>(row.span);
                // The newest sample is the last point.
                const double d = 1299 / 1000.0;
                const double base[2][2] = {{12.0, 0.5}, {5.0, 1.0}};
                EXPECT_DOUBLE_EQ(points.back().y(), base[channel - 1][static_cast<int>(which)] + d);
            }
        }
    }
}

TEST_F(TrendWindow, ADayIsDrawnFromTheMinAndMaxOfEachBucket)
{
    for (int i = 0; i < 28800; ++i) {
        TSample s = Cycle(0);
        s.monotonic = kT0 + seconds(3 * i);
        s.values[0] = i == 14000 ? 20.0 : (i == 20000 ? 1.0 : 12.0);
        history.Add(s);
    }
    window.SetSpan(TrendSpan::All);
    Show();
    const QList<QPointF> points = Points(1, TrendSeries::Voltage);
    EXPECT_LE(points.size(), 1600);
    EXPECT_GE(points.size(), 800);
    double low = 100, high = 0;
    for (const QPointF &p : points) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    // The spikes survive the thinning.
    EXPECT_EQ(high, 20.0);
    EXPECT_EQ(low, 1.0);
    for (qsizetype i = 1; i < points.size(); ++i)
        ASSERT_LT(points[i - 1].x(), points[i].x()) << i;
}

TEST_F(TrendWindow, SetpointsAreStepsWithACornerAtEachChange)
{
    for (int i = 0; i < 6; ++i) {
        TSample s = Cycle(i);
        s.values[static_cast<size_t>(Quantity::VSet1)] = i < 3 ? 12.0 : 10.0;
        history.Add(s);
    }
    Show();
    const QList<QPointF> points = Points(1, TrendSeries::VoltageSet);
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0].y(), 12.0);
    EXPECT_EQ(points[1].x(), points[2].x());
    EXPECT_EQ(points[1].y(), 12.0);
    EXPECT_EQ(points[2].y(), 10.0);
    EXPECT_EQ(points[3].y(), 10.0);
    EXPECT_EQ(points[3].x() - points[0].x(), 15000.0);
    // An unchanged setpoint is one flat line from the first sample to the last.
    const QList<QPointF> flat = Points(2, TrendSeries::CurrentSet);
    ASSERT_EQ(flat.size(), 2);
    EXPECT_EQ(flat[0].y(), flat[1].y());
}

TEST_F(TrendWindow, MissingValuesAreLeftOutNotDrawnAsZero)
{
    Add(0, 5);
    TSample gap = Cycle(5);
    gap.values[static_cast<size_t>(Quantity::IOut1)] = std::nullopt;
    history.Add(gap);
    Add(6, 8);
    Show();
    const QList<QPointF> points = Points(1, TrendSeries::Current);
    ASSERT_EQ(points.size(), 7);
    for (const QPointF &p : points)
        EXPECT_GT(p.y(), 0.4);
    EXPECT_EQ(Points(1, TrendSeries::Voltage).size(), 8);
    // CH1 A: min over the present values; CH1 W is missing where its current is.
    EXPECT_EQ(Stat(1, 1), "0.500");
    EXPECT_EQ(Stat(1, 0), "0.507");
}

TEST_F(TrendWindow, StatisticsCoverTheShownSpan)
{
    Add(0, 40); // two minutes
    window.SetSpan(TrendSpan::OneMinute);
    Show();
    // Samples 19..39 (57 s to 117 s): CH1 V from 12.019 to 12.039.
    EXPECT_EQ(Stat(0, 0), "12.039");
    EXPECT_EQ(Stat(0, 1), "12.019");
    EXPECT_EQ(Stat(0, 2), "12.039");
    EXPECT_EQ(Stat(0, 3), "12.029");
    // CH2 W: 5.039 x 1.039 at the latest.
    EXPECT_EQ(Stat(9, 0), QString::number(5.039 * 1.039, 'f', 3));
    window.SetSpan(TrendSpan::All);
    EXPECT_EQ(Stat(0, 1), "12.000");
}

// The counters' rows after the statistics: what the counters hold now, in the first column
// only (they only grow); "-" while nothing is counted.
TEST_F(TrendWindow, CounterRowsShowWhatTheCountersHold)
{
    Add(0, 3);
    Show();
    for (int row = 10; row < 14; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Stat(row, column), "-") << row << " " << column;
    TCounts counts;
    counts[0] = {0.0125, 0.15};
    counts[1] = {0.5, std::nullopt};
    window.SetCounts(counts);
    Add(3, 4);
    const auto names = window.findChild<QTableWidget *>("TrendStats");
    const char *const rows[] = {"CH1 Ah", "CH1 Wh", "CH2 Ah", "CH2 Wh"};
    const char *const latest[] = {"0.013", "0.150", "0.500", "-"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(names->verticalHeaderItem(10 + k)->text(), rows[k]);
        EXPECT_EQ(Stat(10 + k, 0), latest[k]) << rows[k];
        for (int column = 1; column < 4; ++column)
            EXPECT_EQ(Stat(10 + k, column), "-");
    }
}

TTrip TripAt(int i, TStopRule rule)
{
    return TTrip{rule, 0.1, Cycle(i).wall, Cycle(i).monotonic};
}

// Without trips or a program the window is as it always was: the four series of each chart,
// and no line for a program.
TEST_F(TrendWindow, NoTripAndNoProgramAddNothing)
{
    Add(0, 10);
    Show();
    for (int channel = 1; channel <= 2; ++channel) {
        EXPECT_TRUE(window.Marks(channel).empty());
        const auto charts = window.findChildren<QChartView *>();
        ASSERT_EQ(charts.size(), 2);
        for (QChartView *view : charts)
            EXPECT_EQ(view->chart()->series().size(), 4);
    }
    auto &program = *window.findChild<QLabel *>("TrendProgram");
    EXPECT_TRUE(program.isHidden());
    window.SetProgramText("Step 2 of 5: 12.000 V 1.000 A, 40 s left");
    EXPECT_TRUE(program.isVisible());
    EXPECT_EQ(program.text(), "Step 2 of 5: 12.000 V 1.000 A, 40 s left");
    window.SetProgramText("");
    EXPECT_TRUE(program.isHidden());
}

// Each trip is a vertical line on both charts at its sample's time, from the foot of the volts
// axis to its top, labelled at its foot with its rule; hidden while outside the span shown.
TEST_F(TrendWindow, TripsAreMarkedAtTheirSamplesWithTheirRules)
{
    Add(0, 30);
    const TStopRule below{1, RuleKind::CurrentBelow, 0.5, 2};
    const TStopRule time{2, RuleKind::TimeOn, 60, 1};
    window.SetTrips({TripAt(4, below)});
    Show();
    // One made while the window is shown is drawn at once.
    window.SetTrips({TripAt(4, below), TripAt(25, time)});
    const struct
    {
        int sample;
        const char *label;
    } marks[] = {{4, "CH1 current below 0.500 A"}, {25, "CH2 time on reached 60 s"}};
    for (int channel = 1; channel <= 2; ++channel) {
        SCOPED_TRACE(channel);
        const std::vector<QLineSeries *> &series = window.Marks(channel);
        ASSERT_EQ(series.size(), 2u);
        const QList<QPointF> samples = Points(channel, TrendSeries::Voltage);
        const auto *volts = qobject_cast<QValueAxis *>(
            window.Series(channel, TrendSeries::Voltage)->attachedAxes().at(1));
        ASSERT_NE(volts, nullptr);
        for (size_t k = 0; k < 2; ++k) {
            const QList<QPointF> points = series[k]->points();
            ASSERT_EQ(points.size(), 2);
            EXPECT_EQ(points[0].x(), samples[marks[k].sample].x());
            EXPECT_EQ(points[1].x(), samples[marks[k].sample].x());
            EXPECT_EQ(points[0].y(), volts->min());
            EXPECT_EQ(points[1].y(), volts->max());
            EXPECT_TRUE(series[k]->isVisible());
            EXPECT_TRUE(series[k]->attachedAxes().contains(volts));
            // The legend names the measured series only.
            for (const QLegendMarker *marker : series[k]->chart()->legend()->markers(series[k]))
                EXPECT_FALSE(marker->isVisible());
            const QGraphicsSimpleTextItem &label = *window.MarkLabels(channel)[k];
            EXPECT_EQ(label.text(), marks[k].label);
            EXPECT_TRUE(label.isVisible());
        }
    }
    // Each label lies in its chart's plot, on the left of its line, or on the right where the
    // plot ends on the left, once the charts are laid out.
    for (int channel = 1; channel <= 2; ++channel) {
        SCOPED_TRACE(channel);
        QChart *chart = window.Series(channel, TrendSeries::Voltage)->chart();
        EXPECT_TRUE(WaitUntil([&] {
            for (size_t k = 0; k < 2; ++k) {
                const QRectF text = window.MarkLabels(channel)[k]->sceneBoundingRect();
                const double line = chart->mapToPosition(window.Marks(channel)[k]->points()[0]).x();
                if (!chart->plotArea().contains(text) || text.right() > line)
                    return false;
            }
            return true;
        }));
    }
    window.SetSpan(TrendSpan::All);
    {
        // Sample 4 is near the left end: its label is on the right of its line.
        QChart *chart = window.Series(1, TrendSeries::Voltage)->chart();
        const QRectF text = window.MarkLabels(1)[0]->sceneBoundingRect();
        EXPECT_TRUE(chart->plotArea().contains(text));
        EXPECT_GT(text.left(), chart->mapToPosition(window.Marks(1)[0]->points()[0]).x());
    }
    // Samples 0..29 span 87 s: the last minute leaves sample 4 out.
    window.SetSpan(TrendSpan::OneMinute);
    EXPECT_FALSE(window.Marks(1)[0]->isVisible());
    EXPECT_FALSE(window.MarkLabels(1)[0]->isVisible());
    EXPECT_TRUE(window.Marks(1)[1]->isVisible());
    EXPECT_TRUE(window.MarkLabels(1)[1]->isVisible());
    window.SetSpan(TrendSpan::All);
    EXPECT_TRUE(window.Marks(2)[0]->isVisible());
    // Paused, a trip after the pause began shows once the view resumes.
    window.SetPaused(true);
    Add(30, 35);
    window.SetTrips({TripAt(4, below), TripAt(25, time), TripAt(33, below)});
    ASSERT_EQ(window.Marks(1).size(), 3u);
    window.Redraw();
    EXPECT_FALSE(window.Marks(1)[2]->isVisible());
    window.SetPaused(false);
    EXPECT_TRUE(window.Marks(1)[2]->isVisible());
    for (QLineSeries *mark : window.Marks(1))
        for (const QLegendMarker *marker : mark->chart()->legend()->markers(mark))
            EXPECT_FALSE(marker->isVisible());
    EXPECT_EQ(window.Marks(1)[2]->points()[0].x(), Points(1, TrendSeries::Voltage)[33].x());
}

// The legend as drawn, on white.
QImage RenderLegend(const QLegend &legend)
{
    const QRectF area = legend.sceneBoundingRect();
    QImage image(area.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    legend.scene()->render(&painter, QRectF(image.rect()), area);
    return image;
}

// The strokes of colour along the legend's row that holds most of it, left to right: each the
// lengths of its dashes (a solid stroke has one), strokes apart by more than a dash's gap.
std::vector<std::vector<int>> Strokes(const QImage &image, const QColor &colour)
{
    const auto near = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
               std::abs(c.blue() - colour.blue()) < 40;
    };
    int row = 0, most = 0;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += near(x, y);
        if (count > most) {
            most = count;
            row = y;
        }
    }
    std::vector<std::vector<int>> strokes;
    int run = 0, gap = 0;
    for (int x = 0; x <= image.width(); ++x) {
        if (x < image.width() && near(x, row)) {
            if (run == 0 && (strokes.empty() || gap > 5))
                strokes.emplace_back();
            ++run;
            gap = 0;
            continue;
        }
        if (run > 0)
            strokes.back().push_back(run);
        run = 0;
        ++gap;
    }
    return strokes;
}

// Each legend entry is a stroke of its series' own pen, as the plot draws the series: the
// setpoints dashed, the readings solid, each in its quantity's colour.
TEST_F(TrendWindow, LegendShowsEachSeriesAsThePlotDrawsIt)
{
    Add(0, 10);
    Show();
    const struct
    {
        TrendSeries series;
        const char *name;
        Qt::PenStyle style;
    } rows[] = {
        {TrendSeries::Voltage, "V", Qt::SolidLine},
        {TrendSeries::Current, "A", Qt::SolidLine},
        {TrendSeries::VoltageSet, "V set", Qt::DashLine},
        {TrendSeries::CurrentSet, "A set", Qt::DashLine},
    };
    for (int channel = 1; channel <= 2; ++channel) {
        for (const auto &row : rows) {
            SCOPED_TRACE(std::to_string(channel) + " " + row.name);
            QLineSeries *series = window.Series(channel, row.series);
            const QLegend &legend = *series->chart()->legend();
            const QList<QLegendMarker *> markers = legend.markers(series);
            ASSERT_EQ(markers.size(), 1);
            const QLegendMarker &marker = *markers[0];
            EXPECT_EQ(marker.label(), row.name);
            EXPECT_TRUE(marker.isVisible());
            const QLegend::MarkerShape shape = marker.shape() == QLegend::MarkerShapeDefault
                                                   ? legend.markerShape()
                                                   : marker.shape();
            EXPECT_EQ(shape, QLegend::MarkerShapeFromSeries);
            EXPECT_EQ(series->pen().style(), row.style);
        }
        // A setpoint shares its reading's colour; volts and amps do not share one.
        SCOPED_TRACE(channel);
        const QColor volts = window.Series(channel, TrendSeries::Voltage)->pen().color();
        const QColor amps = window.Series(channel, TrendSeries::Current)->pen().color();
        EXPECT_EQ(window.Series(channel, TrendSeries::VoltageSet)->pen().color(), volts);
        EXPECT_EQ(window.Series(channel, TrendSeries::CurrentSet)->pen().color(), amps);
        EXPECT_NE(amps, volts);
        // As drawn, in the legend's order: the reading one solid stroke, its setpoint dashes.
        const QImage legend =
            RenderLegend(*window.Series(channel, TrendSeries::Voltage)->chart()->legend());
        for (const QColor &colour : {volts, amps}) {
            SCOPED_TRACE(colour.name().toStdString());
            const std::vector<std::vector<int>> strokes = Strokes(legend, colour);
            ASSERT_EQ(strokes.size(), 2u);
            EXPECT_EQ(strokes[0].size(), 1u);
            EXPECT_GE(strokes[1].size(), 2u);
            EXPECT_GT(strokes[0][0], strokes[1][0]);
        }
    }
}

TEST_F(TrendWindow, PauseHoldsTheViewWhileSamplesArrive)
{
    Add(0, 10);
    Show();
    window.findChild<QPushButton *>("TrendPause")->click();
    EXPECT_TRUE(window.Paused());
    EXPECT_EQ(window.findChild<QPushButton *>("TrendPause")->text(), "Resume");
    Add(10, 20);
    EXPECT_EQ(Points(1, TrendSeries::Voltage).size(), 10);
    // A span chosen while paused ends where the pause began.
    window.SetSpan(TrendSpan::All);
    EXPECT_EQ(Points(1, TrendSeries::Voltage).size(), 10);
    window.findChild<QPushButton *>("TrendPause")->click();
    EXPECT_FALSE(window.Paused());
    EXPECT_EQ(Points(1, TrendSeries::Voltage).size(), 20);
    EXPECT_EQ(history.Size(), 20u);
}

TEST_F(TrendWindow, ExportWritesTheShownSpanAsCsv)
{
    Add(0, 40);
    window.SetSpan(TrendSpan::OneMinute);
    Show();
    chosen = dir.filePath("export.csv");
    window.findChild<QPushButton *>("TrendExportCsv")->click();
    std::string expected = CsvHeader();
    for (int i = 19; i < 40; ++i)
        expected += CsvRow(Cycle(i), Cycle(19).monotonic);
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(chosen) == expected; })) << ReadFile(chosen);
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(suggestions[0].endsWith(".csv"));
    EXPECT_TRUE(FileErrorBoxes().isEmpty());
}

TEST_F(TrendWindow, SaveImageWritesAPng)
{
    Add(0, 40);
    Show();
    chosen = dir.filePath("trend.png");
    window.findChild<QPushButton *>("TrendSaveImage")->click();
    QImage image;
    ASSERT_TRUE(WaitUntil([&] { return image.load(chosen, "PNG"); }));
    EXPECT_GT(image.width(), 100);
    EXPECT_GT(image.height(), 100);
}

TEST_F(TrendWindow, AFileThatCannotBeWrittenSaysSoAndCancelWritesNothing)
{
    Add(0, 5);
    Show();
    for (const char *button : {"TrendExportCsv", "TrendSaveImage"}) {
        chosen = dir.filePath("missing/out");
        window.findChild<QPushButton *>(button)->click();
        ASSERT_TRUE(WaitUntil([] { return !FileErrorBoxes().isEmpty(); })) << button;
        const QList<QMessageBox *> boxes = FileErrorBoxes();
        ASSERT_EQ(boxes.size(), 1) << button;
        EXPECT_TRUE(boxes[0]->text().contains(chosen)) << boxes[0]->text().toStdString();
        EXPECT_TRUE(boxes[0]->text().contains("No such file or directory"))
            << boxes[0]->text().toStdString();
        boxes[0]->close();
        QApplication::processEvents();
    }
    chosen.clear();
    window.findChild<QPushButton *>("TrendExportCsv")->click();
    EXPECT_TRUE(FileErrorBoxes().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Saving to a stick or a share that hangs: the click comes back at once and the window goes on
// drawing; the file gets its bytes once the disk takes them.
TEST_F(TrendWindow, AFileOnAHungDiskHoldsNeitherTheClickNorTheWindow)
{
    const struct
    {
        const char *button;
        bool image; // else the CSV of every sample so far
    } rows[] = {{"TrendSaveImage", true}, {"TrendExportCsv", false}};
    Add(0, 5);
    Show();
    int samples = 5;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.button);
        std::string expected = row.image ? std::string("\x89PNG\r\n\x1a\n") : CsvHeader();
        for (int i = 0; !row.image && i < samples; ++i)
            expected += CsvRow(Cycle(i), Cycle(0).monotonic);
        HungFile file(dir.filePath(QStringLiteral("hung-") + row.button));
        chosen = file.Path();
        window.findChild<QPushButton *>(row.button)->click();
        EXPECT_FALSE(file.ReleasedByDeadline()) << "the click waited for the disk";
        Add(samples, samples + 1);
        ++samples;
        EXPECT_EQ(Points(1, TrendSeries::Voltage).size(), samples);
        file.Release();
        ASSERT_TRUE(file.WaitUntilClosed());
        const std::string bytes = file.Bytes();
        EXPECT_EQ(row.image ? bytes.substr(0, expected.size()) : bytes, expected);
        EXPECT_TRUE(FileErrorBoxes().isEmpty());
    }
}

} // namespace
