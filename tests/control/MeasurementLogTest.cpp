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
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono;

bool WaitFor(const std::function<bool()> &condition, int deadlineMs = 10000)
{
    const auto deadline = steady_clock::now() + milliseconds(deadlineMs);
    while (!condition()) {
        if (steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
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

    TMeasurementLog::Events Events()
    {
        return {[this](size_t n) {
                    std::lock_guard<std::mutex> lock(mutex);
                    rows.push_back(n);
                },
                [this](const std::string &reason) {
                    std::lock_guard<std::mutex> lock(mutex);
                    failures.push_back(reason);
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

TEST_F(MeasurementLog, EachRowIsInTheFileWhenReported)
{
    Reports reports;
    TMeasurementLog log;
    std::string reason;
    const std::string path = Path("log.csv");
    ASSERT_TRUE(log.Open(path, reports.Events(), &reason)) << reason;
    EXPECT_TRUE(log.Running());
    std::string expected = CsvHeader();
    for (int i = 0; i < 3; ++i) {
        const TSample sample = SampleAt(100 + 3 * i, 12.0 + i);
        log.Append(sample);
        // Elapsed time counts from the log's first sample.
        expected += CsvRow(sample, SampleAt(100, 0).monotonic);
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

TEST_F(MeasurementLog, CloseWritesWhatIsQueued)
{
    Reports reports;
    TMeasurementLog log;
    ASSERT_TRUE(log.Open(Path("log.csv"), reports.Events(), nullptr));
    for (int i = 0; i < 50; ++i)
        log.Append(SampleAt(i, i));
    log.Close();
    EXPECT_EQ(log.RowsWritten(), 50u);
    const std::string text = ReadFile(Path("log.csv"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 51);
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
              CsvHeader() + CsvRow(SampleAt(50, 2.0), SampleAt(50, 0).monotonic));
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

TEST_F(MeasurementLog, AWriteFailingPartWayKeepsTheRowsBefore)
{
    // The disk fills after the header and two rows; the third row gets half-way.
    std::atomic<int> calls{0};
    TMeasurementLog log([&](int fd, const void *data, size_t length) -> ssize_t {
        const int call = ++calls;
        if (call == 4)
            return ::write(fd, data, length / 2);
        if (call >= 5) {
            errno = ENOSPC;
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
    EXPECT_EQ(reports.Failures(), std::vector<std::string>{"No space left on device"});
    EXPECT_EQ(log.RowsWritten(), 2u);
    const std::string text = ReadFile(Path("log.csv"));
    const std::string kept = CsvHeader() + CsvRow(SampleAt(0, 0), SampleAt(0, 0).monotonic) +
                             CsvRow(SampleAt(1, 1), SampleAt(0, 0).monotonic);
    EXPECT_EQ(text.substr(0, kept.size()), kept);
    EXPECT_EQ(calls.load(), 5);
}

TEST_F(MeasurementLog, StoppingOnAHungDiskLeavesTheRestToTheLogsThread)
{
    // The disk takes the header, then hangs in the first row until released.
    struct Disk
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
        std::atomic<int> calls{0};
        std::atomic<bool> hanging{false};
    };
    const auto disk = std::make_shared<Disk>();
    TMeasurementLog log([disk](int fd, const void *data, size_t length) -> ssize_t {
        if (++disk->calls == 2) {
            disk->hanging = true;
            std::unique_lock<std::mutex> lock(disk->mutex);
            disk->wake.wait(lock, [&] { return disk->released; });
        }
        return ::write(fd, data, length);
    });
    Reports reports;
    const std::string path = Path("log.csv");
    ASSERT_TRUE(log.Open(path, reports.Events(), nullptr));
    std::string expected = CsvHeader();
    for (int i = 0; i < 3; ++i) {
        log.Append(SampleAt(i, i));
        expected += CsvRow(SampleAt(i, i), SampleAt(0, 0).monotonic);
    }
    ASSERT_TRUE(WaitFor([&] { return disk->hanging.load(); }));

    log.Close();
    EXPECT_FALSE(log.Running());
    // Close came back while the row was still stuck in the disk.
    EXPECT_EQ(ReadFile(path), CsvHeader());

    {
        std::lock_guard<std::mutex> lock(disk->mutex);
        disk->released = true;
    }
    disk->wake.notify_all();
    // What was queued before the stop still reaches the file; nothing is reported any more.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(path) == expected; })) << ReadFile(path);
    EXPECT_EQ(reports.Rows(), 0u);
    EXPECT_TRUE(reports.Failures().empty());
}

} // namespace
