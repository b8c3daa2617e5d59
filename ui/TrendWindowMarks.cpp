// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window's marks of the stop rules' trips and its line of the program's state.

#include "ui/TrendWindow.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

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

void TTrendWindow::MakeMarks()
{
    for (int channel = 1; channel <= 2; ++channel) {
        Channel &c = channels_[channel];
        for (QLineSeries *mark : c.marks) {
            c.chart->removeSeries(mark);
            delete mark;
        }
        c.marks.clear();
        for (size_t k = 0; k < trips_.size(); ++k) {
            const QString rule = QString::fromStdString(RuleText(trips_[k].rule));
            auto *mark = new QLineSeries;
            mark->setObjectName(QStringLiteral("Trip%1_%2").arg(channel).arg(k));
            mark->setName(rule);
            QPen pen(QColor(0xe0, 0x70, 0x00));
            pen.setWidthF(1.5);
            pen.setStyle(Qt::DashDotLine);
            mark->setPen(pen);
            // A literal format: the rule's text at the labelled point.
            mark->setPointLabelsFormat(rule);
            mark->setPointLabelsColor(pen.color());
            mark->setPointLabelsVisible(true);
            c.chart->addSeries(mark);
            mark->attachAxis(c.time);
            mark->attachAxis(c.volts);
            // The legend names the measured series only.
            for (QLegendMarker *marker : c.chart->legend()->markers(mark))
                marker->setVisible(false);
            c.marks.push_back(mark);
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
        if (mark->isVisible() != shown)
            mark->setVisible(shown);
        if (!shown)
            continue;
        const QList<QPointF> points = {{x, c.volts->min()}, {x, c.volts->max()}};
        if (mark->points() != points) {
            mark->replace(points);
            mark->setPointConfiguration(1, QXYSeries::PointConfiguration::LabelVisibility, false);
        }
    }
}
