// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ProgramTableFigure.h"

#include "bench/LargestProgramFile.h"
#include "program/ProgramCsv.h"
#include "program/ProgramRunner.h"
#include "ui/ProgramWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

// Times how long a Program window takes to show the largest program file, and how long its event
// loop is held meanwhile. The file is written once to a temporary directory, and a file chooser
// that answers at once with its path stands in for the dialog. Each run empties the table, opens
// the file and turns the event loop until the rows are in, while a 1 ms timer records the longest
// gap. A problem ends the measurement early, with the runs already done kept.
ProgramTableFill MeasureLargestProgramIntoTable(int runs)
{
    ProgramTableFill fill;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.csv"));
    const std::string text = LargestProgramFile();
    fill.bytes = text.size();
    {
        // The block closes the file, which flushes it before the window opens it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size())) {
            fill.problem = "cannot write " + path.toStdString();
            return fill;
        }
    }
    ProgramRunner runner;
    TProgramWindow window(runner);
    const FileChosen none = [](const QString &) {};
    window.SetFileChoosers(
        [&](QWidget *, const QString &, const QString &, const QString &, FileChosen chosen) {
            chosen(path);
        },
        [none](QWidget *, const QString &, const QString &, const QString &, FileChosen) {});
    window.show();
    auto *table = window.findChild<QTableWidget *>(QStringLiteral("ProgramTable"));
    if (!table) {
        fill.problem = "no table";
        return fill;
    }
    for (int run = 0; run < runs; ++run) {
        // The wait below goes by the row count, so rows left from the last run would end it at
        // once.
        window.SetRows({});
        QCoreApplication::processEvents();
        // A 1 ms tick: the longest gap between two ticks is the longest the loop was held.
        QElapsedTimer sinceTick, total;
        double stall = 0;
        int ticks = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
            ++ticks;
        });
        total.start();
        sinceTick.start();
        tick.start();
        window.OpenFile();
        // Ends on a full table, on a problem the window reports, or after 120 s.
        while (static_cast<size_t>(table->rowCount()) < kMaxProgramRows &&
               window.Problem().isEmpty() && total.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Taken before the extra tick below, so that the tick does not add to the total.
        const double ms = static_cast<double>(total.nsecsElapsed()) / 1e6;
        // One more tick after the last row, so that the fill's own stall is counted.
        const int seen = ticks;
        while (ticks == seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tick.stop();
        if (!window.Problem().isEmpty()) {
            fill.problem = window.Problem().toStdString();
            return fill;
        }
        fill.rows = static_cast<size_t>(table->rowCount());
        fill.stallMs.push_back(stall);
        fill.totalMs.push_back(ms);
    }
    return fill;
}
