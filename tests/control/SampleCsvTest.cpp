// SPDX-License-Identifier: GPL-3.0-or-later
// Samples as CSV, byte for byte: the header, full and partial rows, local time with its offset,
// and "." as decimal point under a locale that writes ",".

#include "control/SampleCsv.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

using namespace std::chrono;

// 2026-12-16 17:04:05.250 UTC.
const system_clock::time_point kWall = system_clock::time_point(milliseconds(1797440645250LL));

// Every field is set, so a row case changes just what it tests. The monotonic time is 1002.5 s,
// which against the start of 1000 s gives the 2.500 in the elapsed column. The values follow the
// header's column order, where each channel's set voltage comes before its set current.
TSample Full()
{
    TSample sample;
    sample.monotonic = steady_clock::time_point(seconds(1000)) + milliseconds(2500);
    sample.wall = kWall;
    sample.values = {12.001, 0.5, 4.998, 1.25, 12.0, 1.0, 5.0, 2.0};
    sample.mode = OutputMode::Independent;
    sample.output = true;
    return sample;
}

// Elapsed time is a difference on the steady clock, so a change of the wall clock cannot move it.
// The 1000 s itself is arbitrary.
const steady_clock::time_point kStart = steady_clock::time_point(seconds(1000));

TEST(SampleCsv, HeaderNamesEveryColumn)
{
    EXPECT_EQ(CsvHeader(), "time,elapsed_s,vout1_V,iout1_A,vout2_V,iout2_A,vset1_V,iset1_A,"
                           "vset2_V,iset2_A,mode,output\n");
}

struct RowCase
{
    const char *name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*change)(TSample &);
    const char *row;
};

// Values drop trailing zeroes (12.0 becomes 12), while elapsed seconds keep three decimals.
const RowCase kRows[] = {
    {"full", [](TSample &) {},
     "2026-12-16T18:04:05.250+01:00,2.500,12.001,0.5,4.998,1.25,12,1,5,2,independent,on\n"},
    {"missingValuesAreEmptyCells",
     [](TSample &s) {
         // A missing value leaves its cell empty but keeps its comma, so later columns do not
         // shift.
         s.values[static_cast<size_t>(Quantity::IOut1)] = std::nullopt;
         s.values[static_cast<size_t>(Quantity::ISet2)] = std::nullopt;
     },
     "2026-12-16T18:04:05.250+01:00,2.500,12.001,,4.998,1.25,12,1,5,,independent,on\n"},
    {"missingModeAndOutput",
     [](TSample &s) {
         s.mode = std::nullopt;
         s.output = std::nullopt;
     },
     "2026-12-16T18:04:05.250+01:00,2.500,12.001,0.5,4.998,1.25,12,1,5,2,,\n"},
    {"parallelOff",
     [](TSample &s) {
         s.mode = OutputMode::Parallel;
         s.output = false;
     },
     "2026-12-16T18:04:05.250+01:00,2.500,12.001,0.5,4.998,1.25,12,1,5,2,parallel,off\n"},
    {"seriesZeroesAndSmallValues",
     [](TSample &s) {
         s.mode = OutputMode::Series;
         // Negative zero must lose its sign, and 0.0005 must be neither rounded to three decimals
         // nor written with an exponent.
         s.values = {0.0, 0.001, -0.0, 0.0005, 32.0, 3.1, 0.0, 0.0};
     },
     "2026-12-16T18:04:05.250+01:00,2.500,0,0.001,0,0.0005,32,3.1,0,0,series,on\n"},
    {"elapsedAfterADay", [](TSample &s) { s.monotonic = kStart + hours(24) + milliseconds(1); },
     "2026-12-16T18:04:05.250+01:00,86400.001,12.001,0.5,4.998,1.25,12,1,5,2,independent,on\n"},
};

class CsvRows : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(CsvRows, ByteForByte)
{
    // The sign in a POSIX zone string is reversed: CET-1 is one hour ahead of UTC, so 17:04 UTC is
    // expected as 18:04+01:00.
    const TimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    TSample sample = Full();
    GetParam().change(sample);
    EXPECT_EQ(CsvRow(sample, kStart), GetParam().row);
}

// The case names become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, CsvRows, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SampleCsv, LocalTimeCarriesItsOffset)
{
    struct Zone
    {
        const char *tz;
        system_clock::time_point t;
        const char *text;
    };
    // 180 days before the December instant is 19 June, when summer time makes 17:04 UTC
    // 19:04+02:00. One millisecond before the epoch must round down to second -1 plus 999 ms;
    // truncating toward zero would leave second 0 and a negative fraction.
    const Zone zones[] = {
        {"UTC0", kWall, "2026-12-16T17:04:05.250+00:00"},
        {"EST5EDT,M3.2.0,M11.1.0", kWall, "2026-12-16T12:04:05.250-05:00"},
        {"IST-5:30", kWall, "2026-12-16T22:34:05.250+05:30"},
        // Summer time in the same zone as the rows: the offset follows the date.
        {"CET-1CEST,M3.5.0,M10.5.0/3", kWall - hours(24 * 180), "2026-06-19T19:04:05.250+02:00"},
        {"UTC0", system_clock::time_point(milliseconds(-1)), "1969-12-31T23:59:59.999+00:00"},
    };
    for (const Zone &zone : zones) {
        const TimeZone tz(zone.tz);
        EXPECT_EQ(IsoLocalTime(zone.t), zone.text) << zone.tz;
    }
}

TEST(SampleCsv, DecimalPointStaysAPointUnderACommaLocale)
{
    const TimeZone tz("UTC0");
    const CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << comma.Why();
    // The locale is in force: printf would write "0,5" here.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    // Asserted, because without a comma here the row comparison below would prove nothing about
    // the locale.
    ASSERT_STREQ(printed, "0,5");
    EXPECT_EQ(
        CsvRow(Full(), kStart),
        "2026-12-16T17:04:05.250+00:00,2.500,12.001,0.5,4.998,1.25,12,1,5,2,independent,on\n");
}

// The log's rows: CsvRow's columns first, unchanged, then the counters and the event.
TEST(SampleCsv, LogHeaderAddsTheCountersAndTheEventAtTheEnd)
{
    EXPECT_EQ(CsvLogHeader(), "time,elapsed_s,vout1_V,iout1_A,vout2_V,iout2_A,vset1_V,iset1_A,"
                              "vset2_V,iset2_A,mode,output,charge1_Ah,energy1_Wh,charge2_Ah,"
                              "energy2_Wh,event\n");
}

TEST(SampleCsv, LogRowIsTheRowWithTheCountersAndAnEmptyEvent)
{
    const TimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // Ends without a newline so that each expectation can append its own last five cells.
    const char *const kCommon =
        "2026-12-16T18:04:05.250+01:00,2.500,12.001,0.5,4.998,1.25,12,1,5,2,independent,on";
    const TSample sample = Full();
    // Empty counts still give five commas, for four counters and the event.
    EXPECT_EQ(CsvLogRow(sample, {}, kStart), std::string(kCommon) + ",,,,,\n");
    TCounts counts;
    counts[0] = {0.125, 1.5};
    // A charge of zero is written as 0, while the missing energy leaves an empty cell.
    counts[1] = {0.0, std::nullopt};
    const std::string logRow = CsvLogRow(sample, counts, kStart);
    EXPECT_EQ(logRow, std::string(kCommon) + ",0.125,1.5,0,,\n");
    // Its first columns are the export's row.
    const std::string row = CsvRow(sample, kStart);
    // The row's last character is its newline, where the log row goes on with a comma, so it is
    // left out of the comparison.
    EXPECT_EQ(logRow.substr(0, row.size() - 1), row.substr(0, row.size() - 1));
}

TEST(SampleCsv, EventRowHasItsTimeAndQuotedTextAndEveryOtherCellEmpty)
{
    const TimeZone tz("UTC0");
    const std::string row =
        CsvEventRow(kWall, kStart + milliseconds(7250), kStart,
                    "Stopped: CH1 current 0.098 A below 0.100 A for 3 samples, 17:04:05");
    EXPECT_EQ(row, "2026-12-16T17:04:05.250+00:00,7.250,,,,,,,,,,,,,,,\"Stopped: CH1 current "
                   "0.098 A below 0.100 A for 3 samples, 17:04:05\"\n");
    // As many columns as the header, once the quoted text is taken as one.
    const auto commas = [](const std::string &text) {
        return std::count(text.begin(), text.end(), ',');
    };
    // The event text holds one comma of its own, hence the minus one: 17 in the row against 16 in
    // the header.
    EXPECT_EQ(commas(row) - 1, commas(CsvLogHeader()));
    // Quotes inside the text are doubled, and an event at the start itself has elapsed time 0.000.
    EXPECT_EQ(CsvEventRow(kWall, kStart, kStart, "a \"b\""),
              "2026-12-16T17:04:05.250+00:00,0.000,,,,,,,,,,,,,,,\"a \"\"b\"\"\"\n");
}

} // namespace
