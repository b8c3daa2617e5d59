// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ProgramCsv.h"
#include "control/PanelTexts.h"

#include "control/Numbers.h"
#include "program/StepValidation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Turns program files into steps and back. Reading cuts the text into lines, takes the separator
// and the column order from the header, and then reads each row cell by cell into a fresh step. A
// helper that fails hands back the reason as text, an empty one meaning success, and the first
// reason ends the reading. The rows gather in a local list, which is checked against the limits
// and the mode before it replaces the caller's steps. Writing uses one fixed column order.
enum class Column { Duration, VSet1, ISet1, VSet2, ISet2, Output };

struct ColumnName
{
    Column column;
    const char *name;
};

const std::array<ColumnName, 6> kColumns = {{
    {Column::Duration, "duration_s"},
    {Column::VSet1, "vset1_V"},
    {Column::ISet1, "iset1_A"},
    {Column::VSet2, "vset2_V"},
    {Column::ISet2, "iset2_A"},
    {Column::Output, "output"},
}};

std::string Lower(std::string text)
{
    // The unsigned char matters: tolower is undefined for the negative values a plain char may
    // hold beyond ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Gives one cell more than there are separators, so an empty line is one empty cell and a
// separator at the end adds an empty one. Quotes come off after the split: they do not keep a
// separator inside a cell.
std::vector<std::string> SplitCells(const std::string &line, char separator)
{
    std::vector<std::string> cells;
    size_t begin = 0;
    for (;;) {
        const size_t end = line.find(separator, begin);
        std::string cell = Trim(line.substr(begin, end - begin));
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
            cell = Trim(cell.substr(1, cell.size() - 2));
        cells.push_back(cell);
        if (end == std::string::npos)
            return cells;
        begin = end + 1;
    }
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first column's name.
    size_t begin = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

// A number in a cell of a column whose unit is unit ("s", "V", "A"), with that unit or its
// thousandth after it; none when the cell holds anything else.
std::optional<double> CellNumber(const std::string &cell, const std::string &unit)
{
    std::string number = cell;
    double divisor = 1;
    const std::string lower = Lower(cell);
    const std::string lowerUnit = Lower(unit);
    // The thousandth is tried first, since "500 mV" ends in "V" as well: it leaves "500" and the
    // divisor 1000, so 0.5. The size tests require something in front of the unit.
    if (lower.size() > lowerUnit.size() + 1 &&
        lower.compare(lower.size() - 1 - lowerUnit.size(), std::string::npos, "m" + lowerUnit) ==
            0) {
        number = cell.substr(0, cell.size() - 1 - unit.size());
        divisor = 1000;
    } else if (lower.size() > lowerUnit.size() &&
               lower.compare(lower.size() - lowerUnit.size(), std::string::npos, lowerUnit) == 0) {
        number = cell.substr(0, cell.size() - unit.size());
    }
    double value = 0;
    // Infinity and NaN are refused here because StepMsFromSeconds needs a finite number.
    if (!TryStrToFloat(Trim(number), value) || !std::isfinite(value))
        return std::nullopt;
    // Divided, not multiplied by 0.001: 3300 mA reads as 3.3 A, not a hair above it.
    return value / divisor;
}

std::string NumberText(double value)
{
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // with '.' in any locale. That always fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Reads cell into step; empty, or why the cell cannot be read.
std::string ReadCell(Column column, const std::string &cell, ProgramStep &step)
{
    const std::string quoted = "\"" + Excerpt(cell) + "\"";
    switch (column) {
    case Column::Duration: {
        if (cell.empty())
            return QT_TRANSLATE_NOOP("PanelText", "no duration");
        const std::optional<double> seconds = CellNumber(cell, "s");
        if (!seconds)
            return "duration " + quoted + " is not a number of seconds";
        // A duration out of range is no error yet: the check of the finished rows judges it.
        step.durationMs = StepMsFromSeconds(*seconds);
        return std::string();
    }
    case Column::Output: {
        const std::string lower = Lower(cell);
        if (lower == "on")
            step.output = StepOutput::On;
        else if (lower == "off")
            step.output = StepOutput::Off;
        else if (!lower.empty())
            return "output " + quoted + " is not on, off or blank";
        return std::string();
    }
    default: break;
    }
    // A blank setpoint stays without a value in the step, which leaves the supply's own as it is.
    if (cell.empty())
        return std::string();
    const bool voltage = column == Column::VSet1 || column == Column::VSet2;
    const int channel = column == Column::VSet1 || column == Column::ISet1 ? 0 : 1;
    const std::optional<double> value = CellNumber(cell, voltage ? "V" : "A");
    if (!value)
        return "CH" + std::to_string(channel + 1) + (voltage ? " voltage " : " current ") + quoted +
               " is not a number";
    (voltage ? step.voltage : step.current)[channel] = *value;
    return std::string();
}

std::string RowText(size_t row, const std::string &reason)
{
    return RowProblem{row, reason}.Text();
}

} // namespace

std::string ReadProgramCsv(const std::string &text, OutputMode mode,
                           std::vector<ProgramStep> &steps)
{
    if (text.size() > kMaxProgramFileBytes)
        return QT_TRANSLATE_NOOP("PanelText", "Not a program: the file is larger than 1 MiB");
    std::vector<std::string> lines = Lines(text);
    // Blank lines go before anything is counted, so row numbers in messages count the remaining
    // rows after the header, not the lines of the file.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string &line) { return Trim(line).empty(); }),
                lines.end());
    if (lines.empty())
        return QT_TRANSLATE_NOOP("PanelText", "Not a program: the file is empty");
    if (lines.size() - 1 > kMaxProgramRows)
        return QT_TRANSLATE_NOOP("PanelText", "Not a program: more than 10000 rows");
    const std::string &header = lines.front();
    // A header with both characters, or with neither (duration_s alone), is split at ','.
    const char separator =
        header.find(';') != std::string::npos && header.find(',') == std::string::npos ? ';' : ',';
    std::vector<Column> columns;
    for (const std::string &name : SplitCells(header, separator)) {
        const auto known = std::find_if(kColumns.begin(), kColumns.end(), [&](const ColumnName &c) {
            return Lower(c.name) == Lower(name);
        });
        // An empty name is unknown too, so a header ending in a separator is refused.
        if (known == kColumns.end())
            return "Not a program: no column is called \"" + Excerpt(name) + "\"";
        if (std::find(columns.begin(), columns.end(), known->column) != columns.end())
            return "Not a program: column " + std::string(known->name) + " twice";
        columns.push_back(known->column);
    }
    if (std::find(columns.begin(), columns.end(), Column::Duration) == columns.end())
        return QT_TRANSLATE_NOOP("PanelText", "Not a program: no duration_s column");

    std::vector<ProgramStep> read;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = SplitCells(lines[i], separator);
        // Blank cells count as well: under six columns, a row with a separator after its sixth
        // cell has seven and is refused.
        if (cells.size() > columns.size())
            return RowText(i, std::to_string(cells.size()) + " cells, the header has " +
                                  std::to_string(columns.size()));
        ProgramStep step;
        for (size_t c = 0; c < columns.size(); ++c) {
            // Cells missing at the end of a short row are read as blank, which is refused only for
            // the duration.
            const std::string reason =
                ReadCell(columns[c], c < cells.size() ? cells[c] : std::string(), step);
            if (!reason.empty())
                return RowText(i, reason);
        }
        read.push_back(step);
    }
    // Runs once all rows are read, so an unreadable cell in row 5 is reported before a setpoint
    // beyond the limits in row 2.
    if (const std::optional<RowProblem> problem = FirstBadRow(read, mode))
        return problem->Text();
    // The only place where the caller's steps change; each return above leaves them alone.
    steps = std::move(read);
    return std::string();
}

std::string WriteProgramCsv(const std::vector<ProgramStep> &steps)
{
    std::string out = std::string(kProgramCsvHeader) + "\n";
    const auto cell = [](const std::optional<double> &value) {
        return value ? NumberText(*value) : std::string();
    };
    for (const ProgramStep &step : steps) {
        // The cells follow the order of kProgramCsvHeader, and the two must change together. 1500
        // ms is written as 1.5, which reading rounds back to 1500.
        out += NumberText(static_cast<double>(step.durationMs) / 1000) + ",";
        out += cell(step.voltage[0]) + "," + cell(step.current[0]) + ",";
        out += cell(step.voltage[1]) + "," + cell(step.current[1]) + ",";
        out += step.output == StepOutput::On ? "on" : step.output == StepOutput::Off ? "off" : "";
        out += "\n";
    }
    return out;
}
