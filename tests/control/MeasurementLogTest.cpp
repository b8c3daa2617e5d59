// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement log's file: rows written through as they come, files that cannot be opened,
// and writes that fail part-way end the log with the reason.

#include "control/MeasurementLog.h"
#include "control/SampleCsv.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono;

bool WaitFor(const std::function<bool()> &condition, int deadlineMs = 15000)
{
    const auto deadline = steady_clock::now() + milliseconds(deadlineMs);
    while (!condition()) {
        if (steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// This process's descriptors open on path: none once the log's thread has closed its file.
int DescriptorsOn(const std::string &path)
{
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(path, ec);
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code unreadable;
        count += std::filesystem::read_symlink(entry.path(), unreadable) == file ? 1 : 0;
    }
    return count;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TSample SampleAt(int second, double vout1)
{
    TSample sample;
    sample.monotonic = steady_clock::time_point(seconds(second));
    sample.wall = system_clock::time_point(seconds(1797440645LL + second));
    sample.values[0] = vout1;
    sample.mode = OutputMode::Independent;
    sample.output = true;
    return sample;
}

// What the log's thread reported.
struct Reports
{
    std::mutex mutex;
    std::vector<size_t> rows;
    std::vector<std::string> failures;

    // A file found not to open after Open returned is noted as "not opened: REASON".
    TMeasurementLog::Events Events()
    {
        return {[this](size_t n) {
                    std::lock_guard<std::mutex> lock(mutex);
                    rows.push_back(n);
                },
                [this](const std::string &reason) {
                    std::lock_guard<std::mutex> lock(mutex);
                    failures.push_back(reason);
                },
                [this](const std::string &reason) {
                    std::lock_guard<std::mutex> lock(mutex);
                    failures.push_back("not opened: " + reason);
                }};
    }
    size_t Rows()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return rows.empty() ? 0 : rows.back();
    }
    std::vector<std::string> Failures()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return failures;
    }
};

class MeasurementLog : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::string Path(const char *name) const { return dir.filePath(name).toStdString(); }
};

// An event's row goes in between the samples' rows, in the order queued, its elapsed time
// counted from the log's first row; a log that is not running takes none.
TEST_F(MeasurementLog, EventRowsGoInBetweenTheSamplesRows)
{
    TMeasurementLog log;
    log.AppendEvent("before", SampleAt(1, 0).wall, SampleAt(1, 0).monotonic);
    std::string reason;
    const std::string path = Path("log.csv");
    ASSERT_TRUE(log.Open(path, {}, &reason)) << reason;
    log.Append(SampleAt(10, 1.0));
    log.AppendEvent("Stopped, at last", SampleAt(12, 0).wall, SampleAt(12, 0).monotonic);
    log.Append(SampleAt(13, 2.0));
    ASSERT_TRUE(WaitFor([&] { return log.RowsWritten() == 3; }));
    log.Close();
    const auto start = SampleAt(10, 0).monotonic;
    EXPECT_EQ(ReadFile(path), CsvLogHeader() + CsvLogRow(SampleAt(10, 1.0), {}, start) +
                                  CsvEventRow(SampleAt(12, 0).wall, SampleAt(12, 0).monotonic,
                                              start, "Stopped, at last") +
                                  CsvLogRow(SampleAt(13, 2.0), {}, start));
    log.AppendEvent("after", SampleAt(14, 0).wall, SampleAt(14, 0).monotonic);
    EXPECT_EQ(log.RowsWritten(), 3u);

    // An event first: the elapsed time counts from it.
    ASSERT_TRUE(log.Open(path, {}, &reason)) << reason;
    log.AppendEvent("first", SampleAt(20, 0).wall, SampleAt(20, 0).monotonic);
    log.Append(SampleAt(22, 3.0));
    ASSERT_TRUE(WaitFor([&] { return log.RowsWritten() == 2; }));
    log.Close();
    const auto from = SampleAt(20, 0).monotonic;
    EXPECT_EQ(ReadFile(path), CsvLogHeader() +
                                  CsvEventRow(SampleAt(20, 0).wall, from, from, "first") +
                                  CsvLogRow(SampleAt(22, 3.0), {}, from));
}

TEST_F(MeasurementLog, EachRowIsInTheFileWhenReported)
{
    Reports reports;
    TMeasurementLog log;
    std::string reason;
    const std::string path = Path("log.csv");
    ASSERT_TRUE(log.Open(path, reports.Events(), &reason)) << reason;
    EXPECT_TRUE(log.Running());
    std::string expected = CsvLogHeader();
    for (int i = 0; i < 3; ++i) {
        const TSample sample = SampleAt(100 + 3 * i, 12.0 + i);
        log.Append(sample);
        // Elapsed time counts from the log's first sample.
        expected += CsvLogRow(sample, {}, SampleAt(100, 0).monotonic);
        ASSERT_TRUE(WaitFor([&] { return reports.Rows() == size_t(i + 1); }));
        // Written through, not held in a buffer until the log closes.
        EXPECT_EQ(ReadFile(path), expected);
    }
    EXPECT_EQ(log.RowsWritten(), 3u);
    log.Close();
    EXPECT_FALSE(log.Running());
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_TRUE(reports.Failures().empty());
    // Closed: further samples go nowhere.
    log.Append(SampleAt(200, 1.0));
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(MeasurementLog, WhatIsQueuedAtCloseIsWritten)
{
    Reports reports;
    TMeasurementLog log;
    ASSERT_TRUE(log.Open(Path("log.csv"), reports.Events(), nullptr));
    // As many as may wait for the disk, header included.
    const size_t rows = TMeasurementLog::kQueueLimit - 1;
    for (size_t i = 0; i < rows; ++i)
        log.Append(SampleAt(static_cast<int>(i), 1.0));
    log.Close();
    EXPECT_TRUE(WaitFor([&] { return log.RowsWritten() == rows; })) << log.RowsWritten();
    EXPECT_TRUE(WaitFor([&] {
        const std::string text = ReadFile(Path("log.csv"));
        return std::count(text.begin(), text.end(), '\n') == static_cast<long>(rows + 1);
    }));
    EXPECT_TRUE(reports.Failures().empty());
}

TEST_F(MeasurementLog, ReopeningStartsAFreshFileAndClock)
{
    Reports reports;
    TMeasurementLog log;
    ASSERT_TRUE(log.Open(Path("a.csv"), reports.Events(), nullptr));
    log.Append(SampleAt(10, 1.0));
    ASSERT_TRUE(log.Open(Path("a.csv"), reports.Events(), nullptr));
    log.Append(SampleAt(50, 2.0));
    log.Close();
    EXPECT_EQ(ReadFile(Path("a.csv")),
              CsvLogHeader() + CsvLogRow(SampleAt(50, 2.0), {}, SampleAt(50, 0).monotonic));
    EXPECT_EQ(log.RowsWritten(), 1u);
}

TEST_F(MeasurementLog, FilesThatCannotBeOpenedSayWhy)
{
    ASSERT_EQ(mkdir(Path("ro").c_str(), 0555), 0);
    // Root writes into a folder of mode 0555; sysfs refuses new files to everyone.
    const std::string readOnly = access(Path("ro").c_str(), W_OK) == 0 ? "/sys" : Path("ro");
    const struct
    {
        std::string path;
        const char *reason;
    } rows[] = {
        {Path("missing/log.csv"), "No such file or directory"},
        {readOnly + "/log.csv", "Permission denied"},
        {dir.path().toStdString(), "Is a directory"},
    };
    for (const auto &row : rows) {
        Reports reports;
        TMeasurementLog log;
        std::string reason;
        EXPECT_FALSE(log.Open(row.path, reports.Events(), &reason)) << row.path;
        EXPECT_EQ(reason, row.reason) << row.path;
        EXPECT_FALSE(log.Running());
        log.Append(SampleAt(1, 1.0));
        log.Close();
        EXPECT_TRUE(reports.Failures().empty());
    }
    chmod(Path("ro").c_str(), 0755);
}

TEST_F(MeasurementLog, AFullDiskEndsTheLogOnceWithTheReason)
{
    Reports reports;
    TMeasurementLog log;
    ASSERT_TRUE(log.Open("/dev/full", reports.Events(), nullptr));
    ASSERT_TRUE(WaitFor([&] { return !reports.Failures().empty(); }));
    EXPECT_FALSE(log.Running());
    log.Append(SampleAt(1, 1.0));
    log.Close();
    EXPECT_EQ(reports.Failures(), std::vector<std::string>{"No space left on device"});
    EXPECT_EQ(log.RowsWritten(), 0u);
}

// Writes that fail part-way: the file keeps the whole rows before, and nothing of the row the
// disk took in part.
struct PartWayCase
{
    const char *name;
    size_t firstPart; // bytes of the third row that reach the file
    int error;        // of the write after them
    const char *reason;
};

void PrintTo(const PartWayCase &row, std::ostream *os)
{
    *os << row.name;
}

class PartWayWrite : public MeasurementLog, public ::testing::WithParamInterface<PartWayCase>
{
};

TEST_P(PartWayWrite, LeavesOnlyTheWholeRowsBefore)
{
    // The header and two rows go out; the third gets part-way, then the disk fails.
    const PartWayCase &row = GetParam();
    std::atomic<int> calls{0};
    TMeasurementLog log([&](int fd, const void *data, size_t length) -> ssize_t {
        const int call = ++calls;
        if (call == 4)
            return ::write(fd, data, std::min(length, row.firstPart));
        if (call >= 5) {
            errno = row.error;
            return -1;
        }
        return ::write(fd, data, length);
    });
    Reports reports;
    ASSERT_TRUE(log.Open(Path("log.csv"), reports.Events(), nullptr));
    for (int i = 0; i < 5; ++i)
        log.Append(SampleAt(i, i));
    ASSERT_TRUE(WaitFor([&] { return !reports.Failures().empty(); }));
    log.Close();
    EXPECT_EQ(reports.Failures(), std::vector<std::string>{row.reason});
    EXPECT_EQ(log.RowsWritten(), 2u);
    const std::string kept = CsvLogHeader() +
                             CsvLogRow(SampleAt(0, 0), {}, SampleAt(0, 0).monotonic) +
                             CsvLogRow(SampleAt(1, 1), {}, SampleAt(0, 0).monotonic);
    EXPECT_EQ(ReadFile(Path("log.csv")), kept);
    EXPECT_EQ(calls.load(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, PartWayWrite,
    ::testing::Values(PartWayCase{"HalfARowThenAFullDisk", 20, ENOSPC, "No space left on device"},
                      PartWayCase{"OneByteThenAnIoError", 1, EIO, "Input/output error"}),
    [](const ::testing::TestParamInfo<PartWayCase> &info) { return info.param.name; });

// A disk that hangs in a write until released: at the call numbered hangAt, and, when slow,
// at every call after it until a permit is given.
struct GatedDisk
{
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    int permits = 0;
    std::atomic<int> calls{0};
    std::atomic<bool> hanging{false};

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        wake.notify_all();
    }
    void Permit()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++permits;
        }
        wake.notify_all();
    }
    static TMeasurementLog::WriteFunction Write(const std::shared_ptr<GatedDisk> &disk, int hangAt,
                                                bool slow = false)
    {
        return [disk, hangAt, slow](int fd, const void *data, size_t length) -> ssize_t {
            const int call = ++disk->calls;
            if (call == hangAt || (slow && call > hangAt)) {
                disk->hanging = true;
                std::unique_lock<std::mutex> lock(disk->mutex);
                disk->wake.wait(lock, [&] { return disk->released || disk->permits > 0; });
                if (!disk->released)
                    --disk->permits;
            }
            return ::write(fd, data, length);
        };
    }
};

TEST_F(MeasurementLog, StoppingOnAHungDiskLeavesTheRestToTheLogsThread)
{
    // The disk takes the header, then hangs in the first row until released.
    const auto disk = std::make_shared<GatedDisk>();
    TMeasurementLog log(GatedDisk::Write(disk, 2));
    Reports reports;
    const std::string path = Path("log.csv");
    ASSERT_TRUE(log.Open(path, reports.Events(), nullptr));
    std::string expected = CsvLogHeader();
    for (int i = 0; i < 3; ++i) {
        log.Append(SampleAt(i, i));
        expected += CsvLogRow(SampleAt(i, i), {}, SampleAt(0, 0).monotonic);
    }
    ASSERT_TRUE(WaitFor([&] { return disk->hanging.load(); }));

    log.Close();
    EXPECT_FALSE(log.Running());
    // Close came back while the row was still stuck in the disk.
    EXPECT_EQ(ReadFile(path), CsvLogHeader());

    disk->Release();
    // What was queued before the stop still reaches the file; nothing is reported any more.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(path) == expected; })) << ReadFile(path);
    EXPECT_EQ(reports.Rows(), 0u);
    EXPECT_TRUE(reports.Failures().empty());
}

TEST_F(MeasurementLog, StoppingOnASlowDiskWaitsABoundedTimeInAll)
{
    // The disk takes a row each time it gets a permit; while Close runs, one comes every
    // 400 ms, so that rows keep moving however long Close would wait for them, and a Close that
    // waited for them all would take ten seconds, far beyond its bound however busy the machine.
    const auto disk = std::make_shared<GatedDisk>();
    TMeasurementLog log(GatedDisk::Write(disk, 2, true));
    Reports reports;
    const std::string path = Path("log.csv");
    ASSERT_TRUE(log.Open(path, reports.Events(), nullptr));
    const int rows = 25;
    std::string expected = CsvLogHeader();
    for (int i = 0; i < rows; ++i) {
        log.Append(SampleAt(i, i));
        expected += CsvLogRow(SampleAt(i, i), {}, SampleAt(0, 0).monotonic);
    }
    ASSERT_TRUE(WaitFor([&] { return disk->hanging.load(); }));
    std::atomic<bool> closing{true};
    std::thread permits([&] {
        while (closing) {
            disk->Permit();
            std::this_thread::sleep_for(milliseconds(400));
        }
    });
    log.Close();
    closing = false;
    permits.join();
    const int writesAtReturn = disk->calls.load();
    EXPECT_FALSE(log.Running());
    EXPECT_LT(writesAtReturn, rows + 1) << "Close waited for every row of a slow disk";

    disk->Release();
    EXPECT_TRUE(WaitFor([&] { return ReadFile(path) == expected; })) << ReadFile(path);
    EXPECT_TRUE(reports.Failures().empty());
}

// Ends of the log on a disk that takes no more rows: it stalls in a row, or falls so far
// behind that the rows would only be in memory. Either ends the log once, with the reason, and
// the row the disk held when it ended is not left in the file.
TEST_F(MeasurementLog, ADiskThatStallsOrFallsBehindEndsTheLogWithNoHalfRow)
{
    const struct
    {
        const char *name;
        milliseconds stallLimit;
        size_t appended;
        const char *reason;
    } cases[] = {
        {"stalled", milliseconds(3000), 3, TMeasurementLog::kStalledReason},
        {"behind", TMeasurementLog::kStallLimit, TMeasurementLog::kQueueLimit + 5,
         TMeasurementLog::kBehindReason},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir scratch;
        const std::string path = scratch.filePath("log.csv").toStdString();
        const auto disk = std::make_shared<GatedDisk>();
        // The header and the first row go out; the disk hangs in the second.
        TMeasurementLog log(GatedDisk::Write(disk, 3), row.stallLimit);
        Reports reports;
        ASSERT_TRUE(log.Open(path, reports.Events(), nullptr));
        log.Append(SampleAt(0, 1.0));
        log.Append(SampleAt(1, 1.0));
        ASSERT_TRUE(WaitFor([&] { return disk->hanging.load(); }));
        for (size_t i = 2; i < row.appended; ++i)
            log.Append(SampleAt(static_cast<int>(i), 1.0));
        ASSERT_TRUE(WaitFor([&] { return !reports.Failures().empty(); }, 15000));
        EXPECT_FALSE(log.Running());
        EXPECT_EQ(reports.Failures(), std::vector<std::string>{row.reason});
        EXPECT_EQ(log.RowsWritten(), 1u);

        // The row under way when the log ended reaches the disk and is cut off again; then the
        // log's thread closes the file.
        disk->Release();
        ASSERT_TRUE(WaitFor([&] { return DescriptorsOn(path) == 0; }));
        log.Close();
        EXPECT_EQ(ReadFile(path),
                  CsvLogHeader() + CsvLogRow(SampleAt(0, 1.0), {}, SampleAt(0, 0).monotonic));
        EXPECT_EQ(reports.Failures().size(), 1u);
        EXPECT_EQ(disk->calls.load(), 3) << "nothing is written after the end";
    }
}

TEST_F(MeasurementLog, OpeningOnAShareThatHangsReturnsAndTheRowsFollowTheOpen)
{
    // A FIFO with no reader: opening it for writing hangs as a dead network share does, until
    // a reader comes; here one comes only after Open has returned, or at a generous deadline.
    const std::string path = Path("share");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    std::atomic<bool> returned{false}, readerCame{false};
    std::string received;
    std::thread reader([&] {
        const auto deadline = steady_clock::now() + seconds(20);
        while (!returned && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(5));
        readerCame = true;
        const int fd = ::open(path.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<size_t>(n));
        ::close(fd);
    });
    Reports reports;
    TMeasurementLog log;
    std::string reason;
    const bool opened = log.Open(path, reports.Events(), &reason);
    const bool readerBefore = readerCame;
    returned = true;
    EXPECT_TRUE(opened) << reason;
    EXPECT_FALSE(readerBefore) << "Open waited for the file to open";
    EXPECT_TRUE(log.Running());
    log.Append(SampleAt(0, 3.0));
    ASSERT_TRUE(WaitFor([&] { return reports.Rows() == 1; }, 20000));
    log.Close();
    reader.join();
    EXPECT_EQ(received, CsvLogHeader() + CsvLogRow(SampleAt(0, 3.0), {}, SampleAt(0, 0).monotonic));
    EXPECT_TRUE(reports.Failures().empty());
}

// A log opened again on the file of one still being finished by its thread: the old rows go
// first, and the new log truncates the file after them; a file that by then no longer opens is
// reported as such.
TEST_F(MeasurementLog, ReopeningTheFileOfALogLeftToFinishWaitsForIt)
{
    for (bool replacedByAFolder : {false, true}) {
        SCOPED_TRACE(replacedByAFolder ? "the file became a folder" : "the same file");
        QTemporaryDir scratch;
        const std::string path = scratch.filePath("log.csv").toStdString();
        const auto disk = std::make_shared<GatedDisk>();
        TMeasurementLog log(GatedDisk::Write(disk, 2));
        Reports first, second;
        ASSERT_TRUE(log.Open(path, first.Events(), nullptr));
        log.Append(SampleAt(0, 1.0));
        ASSERT_TRUE(WaitFor([&] { return disk->hanging.load(); }));
        log.Close();

        std::string reason;
        ASSERT_TRUE(log.Open(path, second.Events(), &reason)) << reason;
        log.Append(SampleAt(50, 2.0));
        if (replacedByAFolder) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        }
        disk->Release();
        if (replacedByAFolder) {
            ASSERT_TRUE(WaitFor([&] { return !second.Failures().empty(); }));
            EXPECT_EQ(second.Failures(), std::vector<std::string>{"not opened: Is a directory"});
            EXPECT_FALSE(log.Running());
        } else {
            ASSERT_TRUE(WaitFor([&] { return second.Rows() == 1; }));
            log.Close();
            EXPECT_EQ(ReadFile(path),
                      CsvLogHeader() + CsvLogRow(SampleAt(50, 2.0), {}, SampleAt(50, 0).monotonic));
        }
        log.Close();
    }
}

} // namespace
