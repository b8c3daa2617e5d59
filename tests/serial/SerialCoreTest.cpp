// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/SerialCore.h"

#include "ProcessProbe.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <future>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Every byte value, so that any translation of CR, LF, XON, XOFF or NUL shows.
std::string Pattern(size_t n)
{
    // Because 31 is odd, i * 31 + 7 takes all 256 values in any 256 consecutive positions; the
    // sequence starts 7, 38, 69.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return s;
}

bool Write(serial::SerialCore &core, const std::string &bytes)
{
    return core.Write(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Counts the bytes queued in the tty that no one has read yet. A failed ioctl leaves -1, which
// matches none of the counts the tests wait for.
int Unread(int fd)
{
    int n = -1;
    ::ioctl(fd, FIONREAD, &n);
    return n;
}

// Tells whether the tty is in exclusive mode, 1 or 0; -1 remains if the ioctl fails, so neither
// expectation passes by accident.
int Exclusive(int fd)
{
    int excl = -1;
    ::ioctl(fd, TIOCGEXCL, &excl);
    return excl;
}

// A core on the slave of a fresh pseudo-terminal, recording its reports in order.
class SerialCoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(pty.IsValid()); }

    void TearDown() override
    {
        // Lets go of a reader that OnBurst may still be holding, so that Close does not have to
        // wait for it.
        releaseHeld = true;
        core.Close();
        // Holds for the tests of this fixture whatever they send: no burst is empty and none
        // exceeds MaxBurst. Checked after Close, when the core has stopped reporting.
        for (const std::string &burst : Bursts()) {
            EXPECT_GE(burst.size(), 1u);
            EXPECT_LE(burst.size(), serial::SerialCore::MaxBurst);
        }
        if (peek >= 0)
            ::close(peek);
    }

    // A second descriptor on the slave, taken before the core claims it, to watch the tty.
    void OpenPeek()
    {
        peek = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(peek, 0);
    }

    void Open()
    {
        const serial::OpenResult result = core.Open(pty.SlavePath());
        ASSERT_TRUE(result.ok) << result.reason;
        ASSERT_TRUE(core.IsOpen());
    }

    // Returns a copy made under the lock, because the core may add a burst from its own thread
    // while the test looks at the list.
    std::vector<std::string> Bursts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bursts;
    }

    // Bursts as "B" + bytes and the loss as "L", in the order they were reported.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    // Joins the bursts in order, for tests that care about the bytes and not about where they were
    // cut.
    std::string Received()
    {
        std::string all;
        for (const std::string &burst : Bursts())
            all += burst;
        return all;
    }

    int LostCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lost;
    }

    bool WaitForReceived(size_t n)
    {
        return WaitUntil([&] { return Received().size() >= n; });
    }

    // Runs on the core's side for each burst. When holdFirstBurst is set, exchange clears it, so
    // one burst alone is held until releaseHeld; later ones pass straight through.
    void OnBurst(const uint8_t *data, size_t n)
    {
        // The hold comes before the mutex is taken, so the test can still call Bursts or LostCount
        // while the reader is stopped here.
        if (holdFirstBurst.exchange(false)) {
            firstBurstHeld = true;
            WaitUntil([&] { return releaseHeld.load(); });
        }
        std::string burst(reinterpret_cast<const char *>(data), n);
        std::lock_guard<std::mutex> lock(mutex);
        // The copy for events must be made before the burst is moved into bursts, since the move
        // may leave it empty.
        events.push_back("B" + burst);
        bursts.push_back(std::move(burst));
    }

    void OnLost()
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("L");
        ++lost;
    }

    PtyPair pty;
    int peek = -1;
    std::atomic<bool> holdFirstBurst{false};
    std::atomic<bool> firstBurstHeld{false};
    std::atomic<bool> releaseHeld{false};
    std::mutex mutex;
    std::vector<std::string> bursts;
    std::vector<std::string> events;
    int lost = 0;
    // Declared last, so it is built after the mutex, flags and lists its callbacks use and
    // destroyed before them. Moving it up would let a late report touch members that are already
    // gone.
    serial::SerialCore core{[this](const uint8_t *data, size_t n,
                                   std::chrono::steady_clock::time_point) { OnBurst(data, n); },
                            [this] { OnLost(); }};
};

TEST_F(SerialCoreTest, OpenSetsRaw9600EightNoneOneWithoutFlowControl)
{
    // The core claims the port exclusively, so the watching descriptor has to be there first. Both
    // descriptors refer to the same tty, so the settings read through peek are those the core
    // made.
    OpenPeek();
    Open();
    termios tio{};
    ASSERT_EQ(tcgetattr(peek, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
    // CSIZE is a mask of several bits, so the masked field is compared with CS8 as a whole.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // CLOCAL ignores the modem lines and CREAD enables the receiver; both must be set, hence the
    // comparison with the full pair.
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    // None of these may be on, or the tty would swallow XON and XOFF, swap CR and LF or cut the
    // eighth bit of binary data.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | INPCK | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(Exclusive(peek), 1);
}

TEST_F(SerialCoreTest, SingleByteArrivesAsOneByteBurst)
{
    Open();
    ASSERT_TRUE(pty.WriteMaster("Z"));
    ASSERT_TRUE(WaitForReceived(1));
    EXPECT_EQ(Bursts(), std::vector<std::string>{"Z"});
}

TEST_F(SerialCoreTest, SilenceEndsABurst)
{
    Open();
    ASSERT_TRUE(pty.WriteMaster("first"));
    // Waiting until the first burst is reported proves that the silence has passed before more is
    // sent. Written back to back, the two words could join into one burst.
    ASSERT_TRUE(WaitForReceived(5));
    ASSERT_TRUE(pty.WriteMaster("second"));
    // The count is the running total: 5 bytes of the first word and 6 of the second.
    ASSERT_TRUE(WaitForReceived(11));
    EXPECT_EQ(Bursts(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(SerialCoreTest, BytesCloserThanTheSilenceJoinOneBurst)
{
    Open();
    // Pieces paced far inside the 100 ms silence, each likely to be read on its own.
    const std::string all = "0123456789";
    for (char c : all) {
        ASSERT_TRUE(pty.WriteMaster(std::string(1, c)));
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(WaitForReceived(all.size()));
    // Ten pieces must come out as one burst: the silence is measured from the latest byte, not
    // once per read.
    EXPECT_EQ(Bursts(), std::vector<std::string>{all});
}

// One row of the split test: write this many bytes in one go and expect bursts of exactly these
// sizes, in this order.
struct SplitCase
{
    const char *name;
    size_t written;
    std::vector<size_t> bursts;
};

// Rows print as their names, which then name the test cases.
void PrintTo(const SplitCase &row, std::ostream *os)
{
    *os << row.name;
}

class SerialCoreSplitTest : public SerialCoreTest, public ::testing::WithParamInterface<SplitCase>
{
};

// Checks the other way a burst ends: the buffer is full, with no silence needed. The bytes are
// compared first, then the sizes, so a wrong cut is told apart from lost or altered data.
TEST_P(SerialCoreSplitTest, FullReadBufferEndsABurst)
{
    Open();
    const std::string data = Pattern(GetParam().written);
    ASSERT_TRUE(pty.WriteMaster(data));
    ASSERT_TRUE(WaitForReceived(data.size()));
    EXPECT_EQ(Received(), data);
    std::vector<size_t> sizes;
    for (const std::string &burst : Bursts())
        sizes.push_back(burst.size());
    EXPECT_EQ(sizes, GetParam().bursts);
}

// The rows sit around the 2048-byte limit. 3000 leaves 952 after one full buffer, 2048 must not be
// followed by an empty burst, and 4097 is two full buffers plus one byte that waits for the
// silence.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SerialCoreSplitTest,
    ::testing::Values(SplitCase{"ThreeThousandComeAs2048And952", 3000, {2048, 952}},
                      SplitCase{"ExactlyFullBufferIsOneBurst", 2048, {2048}},
                      SplitCase{"OneByteOverTwoBuffersTrailsAlone", 4097, {2048, 2048, 1}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return info.param.name; });

TEST_F(SerialCoreTest, LargeWriteReachesTheLineIntactThroughAFullQueue)
{
    Open();
    // Far more than the pseudo-terminal buffers, so the writer has to wait for room.
    const std::string data = Pattern(256 * 1024);
    // Nothing reads the master until this call returns, so Write must take the whole block without
    // waiting for the line to carry it.
    ASSERT_TRUE(Write(core, data));
    const std::string got = pty.ReadMaster(data.size());
    // The sizes must be equal before the comparison below, because mismatch walks data for as long
    // as got lasts.
    ASSERT_EQ(got.size(), data.size());
    // The offset of the first byte that differs, rather than a quarter megabyte printed twice.
    const auto differ = std::mismatch(got.begin(), got.end(), data.begin()).first - got.begin();
    // With no difference, mismatch stops at the end, so the offset equals the size.
    EXPECT_EQ(differ, static_cast<std::ptrdiff_t>(data.size()));
}

TEST_F(SerialCoreTest, ConcurrentWritersKeepTheirOrderAndWholeWrites)
{
    Open();
    constexpr int PerWriter = 400;
    // "A00017aaa\n": writer, sequence, and a filler whose length depends on the sequence,
    // so that a write split by another writer's bytes cannot parse.
    auto record = [](char tag, int seq) {
        char digits[8];
        // Five digits and the terminating zero need 6 of the 8 bytes.
        std::snprintf(digits, sizeof digits, "%05d", seq);
        return std::string(1, tag) + digits +
               std::string(static_cast<size_t>(seq % 7), static_cast<char>(std::tolower(tag))) +
               "\n";
    };
    // A record is 7 bytes plus its filler, so 400 of them take 2800 + 1197 bytes, and both writers
    // together 7994. ReadMaster needs this exact total to know when to stop.
    size_t total = 0;
    for (char tag : {'A', 'B'}) {
        for (int i = 0; i < PerWriter; ++i)
            total += record(tag, i).size();
    }

    // Holds both threads at the start line, so that one does not finish its records before the
    // other has begun.
    std::atomic<bool> go{false};
    std::atomic<int> refused{0};
    auto writer = [&](char tag) {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < PerWriter; ++i) {
            // Refusals are counted here and checked by the main thread after the join.
            if (!Write(core, record(tag, i)))
                ++refused;
        }
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    go = true;
    const std::string got = pty.ReadMaster(total);
    // Both threads are joined before the first ASSERT, since leaving the test with a joinable
    // std::thread would end the whole program.
    a.join();
    b.join();

    EXPECT_EQ(refused, 0);
    ASSERT_EQ(got.size(), total);
    std::istringstream lines(got);
    std::string line;
    // The next sequence number expected from each writer, indexed by tag - 'A', so 0 for A and 1
    // for B.
    int next[2] = {0, 0};
    while (std::getline(lines, line)) {
        ASSERT_GE(line.size(), 6u) << line;
        const char tag = line[0];
        ASSERT_TRUE(tag == 'A' || tag == 'B') << line;
        const int seq = std::stoi(line.substr(1, 5));
        // The writers may interleave freely, but within one tag the numbers must run without a
        // gap, repeat or swap. Writer A's record 17 must follow its record 16, however many B
        // lines lie between.
        ASSERT_EQ(seq, next[tag - 'A']) << line;
        ASSERT_EQ(line.substr(6),
                  std::string(static_cast<size_t>(seq % 7), static_cast<char>(std::tolower(tag))))
            << line;
        ++next[tag - 'A'];
    }
    // Catches records missing at the end, which the check inside the loop cannot see.
    EXPECT_EQ(next[0], PerWriter);
    EXPECT_EQ(next[1], PerWriter);
}

// Covers both closed states, never opened and closed again. Write must refuse in each, and Close
// must be harmless before the first open and when repeated.
TEST_F(SerialCoreTest, ClosedCoreRefusesWritesAndIgnoresClose)
{
    EXPECT_FALSE(core.IsOpen());
    EXPECT_FALSE(Write(core, "never opened"));
    core.Close();
    Open();
    EXPECT_TRUE(Write(core, "ok"));
    EXPECT_EQ(pty.ReadMaster(2), "ok");
    core.Close();
    core.Close();
    EXPECT_FALSE(core.IsOpen());
    EXPECT_FALSE(Write(core, "after close"));
}

TEST_F(SerialCoreTest, CloseReleasesTheDeviceForTheNextOpen)
{
    OpenPeek();
    Open();
    core.Close();
    // Exclusive mode belongs to the tty and not to the descriptor. With peek still open the tty
    // lives on, so Close has to clear the mode itself.
    EXPECT_EQ(Exclusive(peek), 0);

    // First a different core takes the port, then the original one opens it again, which shows
    // that both the device and the core object can be used anew.
    serial::SerialCore other(nullptr, nullptr);
    const serial::OpenResult byOther = other.Open(pty.SlavePath());
    EXPECT_TRUE(byOther.ok) << byOther.reason;
    other.Close();

    Open();
    ASSERT_TRUE(pty.WriteMaster("again"));
    ASSERT_TRUE(WaitForReceived(5));
    EXPECT_EQ(Received(), "again");
}

TEST_F(SerialCoreTest, CloseLetsBytesAlreadyAcceptedReachTheLine)
{
    Open();
    // Written one byte per request, as command lines are, and closed at once.
    const std::string line = "VSET1:12.\r\n";
    for (char c : line)
        ASSERT_TRUE(Write(core, std::string(1, c)));
    core.Close();
    // DrainMaster does not wait, so the bytes must already have passed through the tty when Close
    // returns. CR and LF must come out unchanged and in place.
    EXPECT_EQ(pty.DrainMaster(), line);
    EXPECT_FALSE(Write(core, "after close"));
}

TEST_F(SerialCoreTest, CloseGivesUpOnBytesTheLineCannotTake)
{
    Open();
    // One MiB is far beyond what the pseudo-terminal holds, so part of it must still be waiting
    // inside the core.
    const std::string data = Pattern(1024 * 1024);
    ASSERT_TRUE(Write(core, data));
    // Nobody reads the master, so the writer is stuck waiting for room when Close comes.
    auto closing = std::async(std::launch::async, [&] { core.Close(); });
    // Close runs on its own thread so that the wait can be bounded; a Close that insisted on
    // sending everything would run into the 10 s limit.
    ASSERT_EQ(closing.wait_for(10s), std::future_status::ready);
    // Fewer bytes than were accepted: what the line had no room for is given up, not delivered
    // late.
    EXPECT_LT(pty.DrainMaster().size(), data.size());
    EXPECT_FALSE(core.IsOpen());
}

TEST_F(SerialCoreTest, VanishedDeviceIsReportedOnceAndBothThreadsStop)
{
    WarmUpThreads();
    const int threadsBefore = CountThreads();
    Open();
    // An open port runs two threads of its own, one reading and one writing.
    EXPECT_EQ(CountThreads(), threadsBefore + 2);

    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return LostCount() == 1; }));
    // The core counts as closed from the loss on, without a call to Close, and Write already
    // refuses.
    EXPECT_FALSE(core.IsOpen());
    EXPECT_FALSE(Write(core, "into the void"));
    // A reader that kept polling the hung-up descriptor would never leave.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threadsBefore; }));
    // Looked at again once the threads have gone, when no second report can come from them.
    EXPECT_EQ(LostCount(), 1);

    // Close after a loss must still return and must not report the loss again.
    auto closing = std::async(std::launch::async, [&] { core.Close(); });
    EXPECT_EQ(closing.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(LostCount(), 1);
}

TEST_F(SerialCoreTest, BytesReadBeforeTheDeviceVanishedAreDeliveredFirst)
{
    OpenPeek();
    // Must be set before Open, so that the very first burst finds it.
    holdFirstBurst = true;
    Open();
    // The first burst holds the reader so that "xyz" is known to be queued in the tty, then
    // known to be taken by the reader, before the far end goes away.
    const std::string full(serial::SerialCore::MaxBurst, 'a');
    ASSERT_TRUE(pty.WriteMaster(full));
    ASSERT_TRUE(WaitUntil([&] { return firstBurstHeld.load(); }));
    ASSERT_TRUE(pty.WriteMaster("xyz"));
    // While the reader is held nothing takes bytes from the tty, so the count can settle at 3.
    ASSERT_TRUE(WaitUntil([&] { return Unread(peek) == 3; }));
    releaseHeld = true;
    // Zero unread bytes means that the reader has "xyz" in its own buffer. The master closes next,
    // probably before the silence would have ended that burst, so the loss itself has to flush it.
    ASSERT_TRUE(WaitUntil([&] { return Unread(peek) == 0; }));
    pty.CloseMaster();

    ASSERT_TRUE(WaitUntil([&] { return LostCount() == 1; }));
    // Order is the point: the pending bytes come before the loss, and nothing follows it.
    EXPECT_EQ(Events(), (std::vector<std::string>{"B" + full, "Bxyz", "L"}));
}

enum class FailingTarget { Missing, DevNull, RegularFile, HeldPort };

// One way for an open to fail: what the path leads to, and a piece of text that the reason must
// contain.
struct OpenFailureCase
{
    const char *name;
    FailingTarget target;
    const char *expected;
};

// Rows print as their names, which then name the test cases.
void PrintTo(const OpenFailureCase &row, std::ostream *os)
{
    *os << row.name;
}

// An open that must fail, leave the core closed and keep no descriptor or thread.
class SerialCoreOpenFailureTest : public ::testing::TestWithParam<OpenFailureCase>
{
protected:
    void TearDown() override
    {
        holder.Close();
        if (!regularFile.empty())
            ::unlink(regularFile.c_str());
    }

    // Sets up the row's target and returns the path to open. Files and the held port stay in place
    // until TearDown.
    std::string Prepare()
    {
        switch (GetParam().target) {
        case FailingTarget::Missing: return "/dev/psupanel-test-no-such-device";
        case FailingTarget::DevNull: return "/dev/null";
        case FailingTarget::RegularFile: {
            // A writable array, because mkstemp puts the real name in place of the X characters.
            char name[] = "/tmp/psupanel-serial-XXXXXX";
            const int fd = ::mkstemp(name);
            if (fd >= 0)
                ::close(fd);
            regularFile = name;
            return regularFile;
        }
        case FailingTarget::HeldPort: {
            // The holder keeps the port open for the whole test, so the core under test meets a
            // port already in use.
            const serial::OpenResult held = holder.Open(pty.SlavePath());
            EXPECT_TRUE(held.ok) << held.reason;
            return pty.SlavePath();
        }
        }
        return {};
    }

    PtyPair pty;
    serial::SerialCore holder{nullptr, nullptr};
    std::string regularFile;
};

TEST_P(SerialCoreOpenFailureTest, FailsWithReasonAndLeavesNothingOpen)
{
    ASSERT_TRUE(pty.IsValid());
    // Prepared before the counts are taken, so the holder's own descriptor and threads belong to
    // the baseline and are not mistaken for a leak.
    const std::string path = Prepare();
    serial::SerialCore core(nullptr, nullptr);
    WarmUpThreads();
    const int fdsBefore = CountOpenFds();
    const int threadsBefore = CountThreads();

    const serial::OpenResult result = core.Open(path);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find(GetParam().expected), std::string::npos) << result.reason;
    EXPECT_NE(result.reason.find(path), std::string::npos) << result.reason;
    EXPECT_FALSE(core.IsOpen());
    EXPECT_FALSE(Write(core, "x"));
    EXPECT_EQ(CountOpenFds(), fdsBefore);
    // A failed open must not leave a reader or writer thread running.
    EXPECT_EQ(CountThreads(), threadsBefore);
}

// The row name becomes part of the test name, so it may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Reasons, SerialCoreOpenFailureTest,
    ::testing::Values(OpenFailureCase{"MissingPath", FailingTarget::Missing,
                                      "no such device /dev/psupanel-test-no-such-device"},
                      OpenFailureCase{"DevNullIsNoTty", FailingTarget::DevNull,
                                      "/dev/null is not a serial device"},
                      OpenFailureCase{"RegularFileIsNoTty", FailingTarget::RegularFile,
                                      "is not a serial device"},
                      OpenFailureCase{"PortHeldByAnotherOpen", FailingTarget::HeldPort,
                                      "another program holds the port"}),
    [](const ::testing::TestParamInfo<OpenFailureCase> &info) { return info.param.name; });

// What is no tty is refused from what stat and sysfs say: it is never opened, so a FIFO's
// reader, a device's driver or a file's watchers see nothing.
struct NotATtyCase
{
    const char *name;
    mode_t kind; // S_IFIFO, S_IFREG; 0: /dev/null
    const char *expected;
};

void PrintTo(const NotATtyCase &row, std::ostream *os)
{
    *os << row.name;
}

class SerialCoreNotATtyTest : public ::testing::TestWithParam<NotATtyCase>
{
protected:
    void TearDown() override
    {
        // Stays empty for the row that uses /dev/null, so the cleanup can never unlink the device
        // node.
        if (!made.empty())
            ::unlink(made.c_str());
    }
    std::string made;
};

TEST_P(SerialCoreNotATtyTest, IsRefusedWithoutBeingOpened)
{
    std::string path = "/dev/null";
    if (GetParam().kind != 0) {
        char name[] = "/tmp/psupanel-not-a-tty-XXXXXX";
        const int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        ::close(fd);
        // Recorded before the steps that can fail, so TearDown removes the file even if the test
        // stops early.
        made = name;
        // mkstemp has served to find a free name; its file has to go first, because mkfifo fails
        // on a path that exists.
        if (GetParam().kind == S_IFIFO) {
            ::unlink(name);
            ASSERT_EQ(::mkfifo(name, 0600), 0);
        }
        path = made;
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch starts after the file was made, so the open done by mkstemp is not counted, and
    // before the core sees the path.
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);

    serial::SerialCore core(nullptr, nullptr);
    const serial::OpenResult result = core.Open(path);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find(path + " is not a serial device" + GetParam().expected),
              std::string::npos)
        << result.reason;
    char events[4096];
    // The queue is non-blocking: with no event the read gives -1 at once, while a single open
    // would give a positive length.
    EXPECT_LE(::read(watch, events, sizeof events), 0) << path << " was opened";
    ::close(watch);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SerialCoreNotATtyTest,
                         ::testing::Values(NotATtyCase{"Fifo", S_IFIFO, " (a FIFO)"},
                                           NotATtyCase{"RegularFile", S_IFREG, " (a regular file)"},
                                           NotATtyCase{"MemoryDevice", 0, " (a mem device)"}),
                         [](const ::testing::TestParamInfo<NotATtyCase> &info) {
                             return info.param.name;
                         });

TEST_F(SerialCoreTest, CloseGivesTheLineBackWithTheSettingsItHadAtOpen)
{
    OpenPeek();
    termios before{};
    ASSERT_EQ(tcgetattr(peek, &before), 0);
    // Echo, line mode and 4800 baud all differ from what the core sets, so settings left over from
    // the open port cannot pass for restored ones.
    before.c_lflag |= ECHO | ICANON;
    ASSERT_EQ(cfsetspeed(&before, B4800), 0);
    ASSERT_EQ(tcsetattr(peek, TCSANOW, &before), 0);

    Open();
    termios during{};
    ASSERT_EQ(tcgetattr(peek, &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u) << "raw while open";
    core.Close();

    termios after{};
    ASSERT_EQ(tcgetattr(peek, &after), 0);
    // Both flags must be back, hence the comparison with the pair and not with non-zero.
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), tcflag_t{ECHO | ICANON});
    EXPECT_EQ(cfgetospeed(&after), speed_t{B4800});
}

} // namespace
