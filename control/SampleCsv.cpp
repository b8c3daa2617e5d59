// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/SampleCsv.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// std::to_chars ignores the C and C++ locales, unlike printf and streams. The shortest text
// that reads back as the value, never in exponent form; a reading of -0 is 0.
std::string Shortest(double value)
{
    // Negative zero compares equal to 0, so this assignment drops the sign that to_chars would
    // otherwise write as "-0".
    if (value == 0)
        value = 0;
    // Fixed form spells out every place: the largest double has 309 digits and the tiniest run to
    // over 320 characters, so 400 holds any finite value.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminating NUL; the end pointer it returns bounds the text.
    return std::string(buffer, result.ptr);
}

// Rounds to three decimals and keeps trailing zeros: 2.7 gives "2.700".
std::string Fixed3(double value)
{
    char buffer[48];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

const char *ModeName(const std::optional<OutputMode> &mode)
{
    if (!mode)
        return "";
    switch (*mode) {
    case OutputMode::Independent: return "independent";
    case OutputMode::Parallel: return "parallel";
    case OutputMode::Series: return "series";
    }
    return "";
}

// Two digits, zero-padded; the values here are 0..99.
std::string Two(long value)
{
    // Seven gives "07": the tens digit is 7 / 10 = 0.
    return std::string{static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10)};
}

} // namespace

// CsvRow writes the values in Quantity order, so these names must stay in that order.
std::string CsvHeader()
{
    return "time,elapsed_s,vout1_V,iout1_A,vout2_V,iout2_A,vset1_V,iset1_A,vset2_V,iset2_A,"
           "mode,output\n";
}

namespace {

// The row's time and its seconds from start.
std::string Times(std::chrono::system_clock::time_point wall,
                  std::chrono::steady_clock::time_point monotonic,
                  std::chrono::steady_clock::time_point start)
{
    // Elapsed time comes from the monotonic clock, so setting the system clock shifts the first
    // column but not the second.
    return IsoLocalTime(wall) + ',' +
           Fixed3(std::chrono::duration<double>(monotonic - start).count());
}

// A cell as RFC 4180 has it: quoted, with quotes doubled.
std::string Quoted(const std::string &text)
{
    std::string cell = "\"";
    for (const char c : text) {
        if (c == '"')
            cell += '"';
        cell += c;
    }
    return cell + '"';
}

} // namespace

std::string CsvRow(const TSample &sample, std::chrono::steady_clock::time_point start)
{
    std::string row = Times(sample.wall, sample.monotonic, start);
    for (const auto &value : sample.values) {
        // The comma goes in before the value is looked at, so a missing reading still holds its
        // column.
        row += ',';
        if (value)
            row += Shortest(*value);
    }
    row += ',';
    row += ModeName(sample.mode);
    row += ',';
    // An unknown output state leaves the cell empty, distinct from "off".
    if (sample.output)
        row += *sample.output ? "on" : "off";
    row += '\n';
    return row;
}

std::string CsvLogHeader()
{
    std::string header = CsvHeader();
    // Takes off the line feed so that more columns can follow; CsvHeader must end in exactly one.
    header.pop_back();
    return header + ",charge1_Ah,energy1_Wh,charge2_Ah,energy2_Wh,event\n";
}

std::string CsvLogRow(const TSample &sample, const TCounts &counts,
                      std::chrono::steady_clock::time_point start)
{
    std::string row = CsvRow(sample, start);
    row.pop_back();
    for (const TChannelCount &count : counts) {
        // Charge before energy, channel 1 before channel 2, as in the log header.
        for (const auto &value : {count.ampereHours, count.wattHours}) {
            row += ',';
            if (value)
                row += Shortest(*value);
        }
    }
    // The last comma opens the empty event cell, the seventeenth column.
    return row + ",\n";
}

// Two time cells, fourteen empty ones and the text make seventeen; a column added to the log
// header changes the fourteen.
std::string CsvEventRow(std::chrono::system_clock::time_point wall,
                        std::chrono::steady_clock::time_point monotonic,
                        std::chrono::steady_clock::time_point start, const std::string &text)
{
    // Eight values, mode, output and four counters: empty.
    return Times(wall, monotonic, start) + std::string(14, ',') + ',' + Quoted(text) + '\n';
}

std::string IsoLocalTime(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    const auto ms = time_point_cast<milliseconds>(t).time_since_epoch().count();
    long long seconds = ms / 1000, millis = ms % 1000;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -250 ms
    // gives 0 s and -250, turned here into -1 s and 750.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&whole, &local);
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  millis);
    // The offset in force at that moment, daylight saving included.
    const long offset = local.tm_gmtoff;
    const long magnitude = std::labs(offset);
    // The sign is written apart from the digits, so -1800 s gives "-00:30" although its hours are
    // zero.
    return std::string(date) + (offset < 0 ? "-" : "+") + Two(magnitude / 3600) + ":" +
           Two(magnitude % 3600 / 60);
}
