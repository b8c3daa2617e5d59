// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgramRows.h"

#include "control/Numbers.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>

namespace {

// Converts between the text cells of a program table and ProgramStep values. StepsFromRows parses
// each row and stops at the first bad cell with a message for the user; RowFromStep goes the other
// way. An empty setpoint cell and an unset optional stand for each other in both directions.
QString Quoted(const QString &cell)
{
    return QString::fromStdString(Excerpt(cell.toStdString()));
}

// Surrounding blanks are allowed. Infinities and NaN are refused even if the parser takes them, so
// callers only see finite values.
std::optional<double> CellNumber(const QString &cell)
{
    double value = 0;
    if (!TryStrToFloat(cell.trimmed().toStdString(), value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Gives the shortest text that reads back as the same double, with a point as decimal mark in any
// locale: 12.5 becomes "12.5". The result has no terminating NUL, hence the explicit length.
QString NumberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString OptionalText(const std::optional<double> &value)
{
    return value ? NumberText(*value) : QString();
}

// Reads a setpoint cell into value; empty, or why not.
std::string ReadSetpoint(const QString &cell, int channel, bool voltage,
                         std::optional<double> &value)
{
    // A blank cell is no error; value keeps what it held, which is unset for the new step passed
    // by StepsFromRows.
    if (cell.trimmed().isEmpty())
        return std::string();
    value = CellNumber(cell);
    if (value)
        return std::string();
    // Both parts go into one arg call, so a '%1' typed into the cell is not taken for a
    // placeholder. Channels count from 0 here and from 1 in the text, so channel 0 is shown as
    // CH1.
    return (voltage
                ? QCoreApplication::translate("ProgramRows", "CH%1 voltage \"%2\" is not a number")
                : QCoreApplication::translate("ProgramRows", "CH%1 current \"%2\" is not a number"))
        .arg(QString::number(channel + 1), Quoted(cell))
        .toStdString();
}

} // namespace

QString StepOutputText(StepOutput output)
{
    switch (output) {
    case StepOutput::On: return QCoreApplication::translate("ProgramRows", "on");
    case StepOutput::Off: return QCoreApplication::translate("ProgramRows", "off");
    case StepOutput::Unchanged: break;
    }
    return QCoreApplication::translate("ProgramRows", "unchanged");
}

// Compares the cells as text, so "1" and "1.0" count as different.
bool ProgramRowCells::operator==(const ProgramRowCells &other) const
{
    return duration == other.duration && volts1 == other.volts1 && amps1 == other.amps1 &&
           volts2 == other.volts2 && amps2 == other.amps2 && output == other.output;
}

std::optional<RowProblem> StepsFromRows(const std::vector<ProgramRowCells> &rows,
                                        std::vector<ProgramStep> &steps)
{
    // Filled separately and moved into steps only after the last row passes, so a failure leaves
    // the caller's steps untouched.
    std::vector<ProgramStep> read;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ProgramRowCells &row = rows[i];
        ProgramStep step;
        step.output = row.output;
        // Unlike a setpoint, a duration may not be blank. Row numbers in a RowProblem start at 1,
        // so index 0 is reported as row 1.
        if (row.duration.trimmed().isEmpty())
            return RowProblem{
                i + 1, QCoreApplication::translate("ProgramRows", "no duration").toStdString()};
        const std::optional<double> seconds = CellNumber(row.duration);
        if (!seconds)
            return RowProblem{
                i + 1, QCoreApplication::translate("ProgramRows",
                                                   "duration \"%1\" is not a number of seconds")
                           .arg(Quoted(row.duration))
                           .toStdString()};
        step.durationMs = StepMsFromSeconds(*seconds);
        // Each entry refers to the row's cell and to the step's own optional, so ReadSetpoint
        // writes straight into step. The order decides which bad cell is reported: channel 1
        // before channel 2, voltage before current.
        const struct
        {
            const QString &cell;
            int channel;
            bool voltage;
            std::optional<double> &value;
        } cells[] = {{row.volts1, 0, true, step.voltage[0]},
                     {row.amps1, 0, false, step.current[0]},
                     {row.volts2, 1, true, step.voltage[1]},
                     {row.amps2, 1, false, step.current[1]}};
        for (const auto &cell : cells) {
            const std::string reason =
                ReadSetpoint(cell.cell, cell.channel, cell.voltage, cell.value);
            if (!reason.empty())
                return RowProblem{i + 1, reason};
        }
        read.push_back(step);
    }
    steps = std::move(read);
    return std::nullopt;
}

ProgramRowCells RowFromStep(const ProgramStep &step)
{
    ProgramRowCells row;
    // Divided as a double to keep the fraction: 1500 ms gives "1.5".
    row.duration = NumberText(static_cast<double>(step.durationMs) / 1000);
    row.volts1 = OptionalText(step.voltage[0]);
    row.amps1 = OptionalText(step.current[0]);
    row.volts2 = OptionalText(step.voltage[1]);
    row.amps2 = OptionalText(step.current[1]);
    row.output = step.output;
    return row;
}
