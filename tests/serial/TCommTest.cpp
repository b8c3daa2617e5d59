// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/TComm.h"

#include "ProcessProbe.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A configuration home whose ports directory links COM1 to a pseudo-terminal's slave.
class TCommTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        char name[] = "/tmp/psupanel-tcomm-XXXXXX";
        // mkdtemp fills in the X characters in place, so name holds the real directory from here
        // on.
        ASSERT_NE(::mkdtemp(name), nullptr);
        configHome = name;
        fs::create_directories(configHome + "/psupanel/ports");
        LinkPort("COM1", pty.SlavePath());
        ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    }

    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed cleanup cannot end the test
        // with an exception.
        fs::remove_all(configHome, ignored);
    }

    // Throws if the entry already exists, so a test must not link COM1 again after SetUp. The
    // target need not exist, which is how a dangling link is made.
    void LinkPort(const std::string &entry, const std::string &target)
    {
        fs::create_symlink(target, configHome + "/psupanel/ports/" + entry);
    }

    PtyPair pty;
    std::string configHome;
};

TEST_F(TCommTest, AFloodWhileTheOwningThreadIsBusyQueuesBoundedAndCountsWhatItDrops)
{
    TComm comm;
    QByteArray received;
    // With no receiver object given, the lambda runs directly on whichever thread emits the
    // signal.
    QObject::connect(&comm, &TComm::OnReceiveData, [&](const QByteArray &b) { received += b; });
    QString reason;
    ASSERT_TRUE(comm.StartComm(&reason)) << reason.toStdString();

    // 2 MiB arrive in full bursts while this thread serves nothing.
    const std::string chunk(serial::SerialCore::MaxBurst, 'x');
    size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop never returns to the event loop, so deliveries pile up in the queue while the limit
    // is checked after each chunk. The 30 s bound ends it should the port stop taking bytes.
    while (written < 2 * 1024 * 1024 && std::chrono::steady_clock::now() < deadline) {
        if (pty.WriteMaster(chunk))
            written += chunk.size();
        EXPECT_LE(comm.QueuedBytes(), TComm::MaxQueuedBytes);
    }
    ASSERT_GE(written, size_t{2 * 1024 * 1024});
    // The reader may still be taking the last bursts; still without serving events.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // msleep, unlike qWaitFor, handles no events, so the queue stays full until the drop counter
    // moves.
    while (comm.DroppedBursts() == 0 && std::chrono::steady_clock::now() < until)
        QThread::msleep(5);
    EXPECT_GT(comm.DroppedBursts(), 0u);
    EXPECT_LE(comm.QueuedBytes(), TComm::MaxQueuedBytes);

    // What was kept is delivered once the thread serves its queue again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return comm.QueuedBytes() == 0; }, 10000));
    EXPECT_GT(received.size(), 0);
    // Less arrived than was sent, because the dropped bursts are gone for good and not merely
    // delayed.
    EXPECT_LT(static_cast<size_t>(received.size()), written);
    comm.StopComm();
}

TEST_F(TCommTest, BurstsAndTheLossArriveOnTheOwningThread)
{
    TComm comm;
    QByteArray received;
    int bursts = 0;
    bool allOnOwner = true;
    QObject::connect(&comm, &TComm::OnReceiveData, &comm, [&](const QByteArray &buffer) {
        // Collected over all calls, so one delivery on a wrong thread is enough to fail the check
        // below.
        allOnOwner = allOnOwner && QThread::currentThread() == comm.thread();
        received += buffer;
        ++bursts;
    });
    QSignalSpy lost(&comm, &TComm::DeviceLost);

    WarmUpThreads();
    const int threadsBefore = CountThreads();
    QString reason;
    ASSERT_TRUE(comm.StartComm(&reason)) << reason.toStdString();
    ASSERT_TRUE(comm.IsOpen());

    ASSERT_TRUE(pty.WriteMaster("hello"));
    // The delivery is queued for this thread, so the wait has to serve events; a plain sleep would
    // never see it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 5; }, 10000));
    EXPECT_EQ(received, QByteArray("hello"));
    EXPECT_EQ(bursts, 1);
    EXPECT_TRUE(allOnOwner);

    EXPECT_TRUE(comm.WriteCommData("ping", 4));
    EXPECT_EQ(pty.ReadMaster(4), "ping");

    pty.CloseMaster();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lost.count() >= 1; }, 10000));
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(comm.WriteCommData("x", 1));
    // Once the port's threads have left, everything they posted is in the queue.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threadsBefore; }));
    // Handles what is still queued, so a second loss report would show up in the count now.
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 1);
    comm.StopComm();
    // The second call finds nothing open and must do no harm.
    comm.StopComm();
}

// One failing start: the port name, what its link points at, and the pieces of text that the
// reason must contain.
struct StartFailureCase
{
    const char *name;
    const char *commName;
    const char *linkTarget; // nullptr: no link for the name
    std::vector<std::string> reasonHas;
};

// Rows print as their names, which then name the test cases.
void PrintTo(const StartFailureCase &row, std::ostream *os)
{
    *os << row.name;
}

class TCommStartFailureTest : public TCommTest,
                              public ::testing::WithParamInterface<StartFailureCase>
{
};

TEST_P(TCommStartFailureTest, ReasonNamesThePortAndThePathTried)
{
    const StartFailureCase &row = GetParam();
    // A row without a target leaves the name unlinked, so the failure comes from the name itself.
    if (row.linkTarget != nullptr)
        LinkPort(row.commName, row.linkTarget);
    TComm comm;
    comm.CommName = QString::fromLatin1(row.commName);
    QString reason;
    EXPECT_FALSE(comm.StartComm(&reason));
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(comm.WriteCommData("x", 1));
    for (const std::string &part : row.reasonHas)
        EXPECT_TRUE(reason.contains(QString::fromStdString(part))) << reason.toStdString();
    // A caller may pass no place for the reason; the failure must still be reported through the
    // result.
    EXPECT_FALSE(comm.StartComm(nullptr));
}

// The reasons begin with the port name, followed by the path tried, so COM8 linked to /dev/null
// has to mention both.
INSTANTIATE_TEST_SUITE_P(
    Reasons, TCommStartFailureTest,
    ::testing::Values(
        StartFailureCase{"LinkToMissingDevice",
                         "COM7",
                         "/dev/psupanel-unplugged",
                         {"COM7: no such device /dev/psupanel-unplugged", "linked from"}},
        StartFailureCase{"LinkToSomethingNotSerial",
                         "COM8",
                         "/dev/null",
                         {"COM8: /dev/null is not a serial device"}},
        StartFailureCase{
            "NameOfAnotherForm", "LPT1", nullptr, {"LPT1: no such device", "is not a port name"}}),
    [](const ::testing::TestParamInfo<StartFailureCase> &info) { return info.param.name; });

TEST_F(TCommTest, StartCommReplacesAnOpenPort)
{
    PtyPair second;
    ASSERT_TRUE(second.IsValid());
    LinkPort("COM2", second.SlavePath());
    TComm comm;
    // CommName is left alone here, so this start relies on the default name leading to the COM1
    // link.
    ASSERT_TRUE(comm.StartComm(nullptr));
    // Changing the name does not touch the open port; the next StartComm acts on it.
    comm.CommName = QStringLiteral("COM2");
    QString reason;
    ASSERT_TRUE(comm.StartComm(&reason)) << reason.toStdString();
    EXPECT_TRUE(comm.WriteCommData("two", 3));
    // Read from the second terminal's master, which proves that the write went to the new port.
    EXPECT_EQ(second.ReadMaster(3), "two");
    // The first port was let go, so another user can take it now.
    serial::SerialCore other(nullptr, nullptr);
    EXPECT_TRUE(other.Open(pty.SlavePath()).ok);
}

// The reader has posted its last delivery once the core reports the device gone and Stop
// has joined it; none of it may reach anyone after Stop or destruction.
TEST_F(TCommTest, DeliveriesQueuedBeforeStopCommAreDropped)
{
    TComm comm;
    QSignalSpy data(&comm, &TComm::OnReceiveData);
    QSignalSpy lost(&comm, &TComm::DeviceLost);
    ASSERT_TRUE(comm.StartComm(nullptr));
    // 2048 bytes fill a whole burst, so it is delivered without waiting for the silence.
    ASSERT_TRUE(pty.WriteMaster(std::string(2048, 'q')));
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !comm.IsOpen(); }));
    comm.StopComm();
    // Gives leftovers their chance to run; both spies must still be empty afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(lost.count(), 0);
}

TEST_F(TCommTest, DeliveriesQueuedBeforeDestructionAreDropped)
{
    // Declared before comm and so outlives it. The connections therefore stay valid on the
    // receiving side, and a zero count has to come from the sender's destruction.
    QObject watcher;
    int deliveries = 0;
    auto comm = std::make_unique<TComm>();
    QObject::connect(comm.get(), &TComm::OnReceiveData, &watcher, [&] { ++deliveries; });
    QObject::connect(comm.get(), &TComm::DeviceLost, &watcher, [&] { ++deliveries; });
    ASSERT_TRUE(comm->StartComm(nullptr));
    ASSERT_TRUE(pty.WriteMaster(std::string(2048, 'q')));
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !comm->IsOpen(); }));
    // Destroyed without StopComm, so the destructor alone has to discard what is queued.
    comm.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 0);
}

} // namespace

int main(int argc, char **argv)
{
    // The event loop calls in the tests need an application object, so it is created before the
    // first test and lives until the last has finished.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
