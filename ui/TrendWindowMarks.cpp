// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window's marks of the stop rules' trips and its line of the program's state.

#include "ui/TrendWindow.h"

#include "ui/PanelText.h"

#include <QBrush>
#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

namespace {

// Orange, of the same palette as the series: told apart from both of them for the common
// colour-vision deficiencies, and by its dash-dot line and label too.
const QColor kMarkColour(0xe6, 0x9f, 0x00);

// The legend names the measured series only. A series shown again shows its marker again. A
// marker's isVisible() also says false while the chart is not on screen, though the marker
// would show once it is: hide it whatever it says.
void ShowMark(QChart &chart, QLineSeries &mark, bool shown)
{
    if (mark.isVisible() != shown)
        mark.setVisible(shown);
    for (QLegendMarker *marker : chart.legend()->markers(&mark))
        marker->setVisible(false);
}

} // namespace

void TTrendWindow::SetTrips(std::vector<TTrip> trips)
{
    trips_ = std::move(trips);
    MakeMarks();
    if (isVisible() && !paused_)
        Redraw();
}

void TTrendWindow::SetProgramText(const QString &text)
{
    program_->setText(text);
    program_->setVisible(!text.isEmpty());
}

const std::vector<QLineSeries *> &TTrendWindow::Marks(int channel) const
{
    return channels_[channel == 2 ? 2 : 1].marks;
}

const std::vector<QGraphicsSimpleTextItem *> &TTrendWindow::MarkLabels(int channel) const
{
    return channels_[channel == 2 ? 2 : 1].labels;
}

void TTrendWindow::MakeMarks()
{
    for (int channel = 1; channel <= 2; ++channel) {
        Channel &c = channels_[channel];
        for (QLineSeries *mark : c.marks) {
            c.chart->removeSeries(mark);
            delete mark;
        }
        for (QGraphicsSimpleTextItem *label : c.labels)
            delete label;
        c.marks.clear();
        c.labels.clear();
        for (size_t k = 0; k < trips_.size(); ++k) {
            const QString rule = PanelText(RuleText(trips_[k].rule));
            auto *mark = new QLineSeries;
            mark->setObjectName(QStringLiteral("Trip%1_%2").arg(channel).arg(k));
            mark->setName(rule);
            QPen pen(kMarkColour);
            pen.setWidthF(1.5);
            pen.setStyle(Qt::DashDotLine);
            mark->setPen(pen);
            c.chart->addSeries(mark);
            mark->attachAxis(c.time);
            mark->attachAxis(c.volts);
            ShowMark(*c.chart, *mark, false); // until drawn
            auto *label = new QGraphicsSimpleTextItem(rule, c.chart);
            label->setBrush(kMarkColour);
            label->setVisible(false);
            c.marks.push_back(mark);
            c.labels.push_back(label);
        }
    }
}

void TTrendWindow::DrawMarks(int channel, double xLow, double xHigh)
{
    Channel &c = channels_[channel];
    for (size_t k = 0; k < c.marks.size(); ++k) {
        QLineSeries *mark = c.marks[k];
        const double x = originSet_ ? PlotX(trips_[k].monotonic) : 0;
        const bool shown = originSet_ && x >= xLow && x <= xHigh;
        ShowMark(*c.chart, *mark, shown);
        if (!shown)
            continue;
        const QList<QPointF> points = {{x, c.volts->min()}, {x, c.volts->max()}};
        if (mark->points() != points)
            mark->replace(points);
    }
    PlaceMarkLabels(channel);
}

void TTrendWindow::PlaceMarkLabels(int channel)
{
    Channel &c = channels_[channel];
    const QRectF plot = c.chart->plotArea();
    for (size_t k = 0; k < c.marks.size(); ++k) {
        QGraphicsSimpleTextItem *label = c.labels[k];
        const QLineSeries *mark = c.marks[k];
        label->setVisible(mark->isVisible());
        if (!mark->isVisible() || mark->points().isEmpty())
            continue;
        const QPointF foot = c.chart->mapToPosition(mark->points().front(), c.marks[k]);
        const QRectF text = label->boundingRect();
        // The latest trip is at the plot's right edge: a label on the left of its line.
        double left = foot.x() - text.width() - 4;
        if (left < plot.left())
            left = foot.x() + 4;
        label->setPos(left, plot.bottom() - text.height() - 2);
    }
}
