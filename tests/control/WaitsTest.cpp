// SPDX-License-Identifier: GPL-3.0-or-later
// The cooperative waits, handler entry with abandonment, hand-over to the UI thread, and the
// program's shutdown.

#include "tests/control/ControlFixture.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class Waits : public ControlFixture
{
};

TEST_F(Waits, WaitTicksServesTheQueueAndLastsItsTime)
{
    bool posted = false, timed = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
    After(100, [&] { timed = true; });
    const auto start = Clock::now();
    WaitTicks(300);
    EXPECT_GE(MsSince(start), 300);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(timed);
}

TEST_F(Waits, WaitTicksOfZeroOrLessReturnsAtOnce)
{
    for (int ms : {0, -5}) {
        const auto start = Clock::now();
        WaitTicks(ms);
        EXPECT_LT(MsSince(start), 100) << ms;
    }
}

// Counts the times the queue is served: each pass delivers the event posted in the pass before.
std::atomic<int> gPumps{0};
std::atomic<bool> gCounting{false};

void PostPumpCounter()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (!gCounting)
                return;
            ++gPumps;
            PostPumpCounter();
        },
        Qt::QueuedConnection);
}

TEST_F(Waits, WaitRepeatedServesTheQueueOncePerRepeatAndSleepsItsTime)
{
    gPumps = 0;
    gCounting = true;
    PostPumpCounter();
    const auto start = Clock::now();
    WaitRepeated(300, 1);
    const long long elapsed = MsSince(start);
    gCounting = false;
    EXPECT_EQ(gPumps.load(), 300);
    EXPECT_GE(elapsed, 300);
}

// How far the repeats after an overlong one make up for it is a figure of bench/run; here the
// wait still lasts its whole time and serves the queue in each repeat.
TEST_F(Waits, WaitRepeatedLastsItsTimeThroughAnOverlongRepeat)
{
    // A handler served in the first repeat takes 600 ms.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }, Qt::QueuedConnection);
    gPumps = 0;
    gCounting = true;
    PostPumpCounter();
    const auto start = Clock::now();
    WaitRepeated(3, 300);
    const long long elapsed = MsSince(start);
    gCounting = false;
    EXPECT_GE(elapsed, 900);
    EXPECT_EQ(gPumps.load(), 3);
}

TEST_F(Waits, WorkerWaitsAndHandOverStillWorkAfterAStoppedPollWorker)
{
    StopPollWorker(); // as every earlier test's tear-down did
    long long ticks = 0, repeated = 0;
    bool onUi = true, handedOver = false, ran = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        onUi = OnUiThread();
        auto start = Clock::now();
        WaitTicks(200);
        ticks = MsSince(start);
        start = Clock::now();
        WaitRepeated(100, 2);
        repeated = MsSince(start);
        handedOver = RunOnUiThread([&] { ran = true; });
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    worker.join();
    EXPECT_FALSE(onUi);
    EXPECT_GE(ticks, 200);
    EXPECT_GE(repeated, 200);
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(ran);
}

TEST_F(Waits, OnUiThreadIsTheThreadThatRunsTheQueue)
{
    EXPECT_TRUE(OnUiThread());
}

TEST_F(Waits, RunOnUiThreadFromAWorkerRunsTheBodyThere)
{
    // A poll worker that started and ended leaves the workers free to run (see above).
    StartPollCycle();
    ASSERT_TRUE(WaitPollWorkerIdle(5000));
    std::thread::id ranOn;
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
        result = RunOnUiThread([&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, uiThread);
    // On the UI thread the body runs directly.
    bool direct = false;
    EXPECT_TRUE(RunOnUiThread([&] { direct = true; }));
    EXPECT_TRUE(direct);
}

struct BoxRow
{
    const char *name;
    const char *message;
    const char *box;
};

// clang-format off
const BoxRow kBoxRows[] = {
    {"pointAppendedAfterALetter", "'x' is not a valid integer value",
     "'x' is not a valid integer value."},
    {"noPointAfterAQuote", "''", "''"},
    {"noPointAfterAPoint", "bad value.", "bad value."},
    {"noPointAfterAnExclamation", "bad value!", "bad value!"},
};
// clang-format on

class HandlerFailure : public ControlFixture, public ::testing::WithParamInterface<BoxRow>
{
};

TEST_P(HandlerFailure, ShowsTheDefaultErrorBoxAndNothingEscapes)
{
    bool after = false;
    EXPECT_NO_THROW(RunHandler([&] {
        throw ConversionError(GetParam().message);
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(panel.exceptionBoxes, std::vector<std::string>{GetParam().box});
    EXPECT_FALSE(AbandonPending());
}

INSTANTIATE_TEST_SUITE_P(Rows, HandlerFailure, ::testing::ValuesIn(kBoxRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Waits, FailureAbandonsEverySequenceWhoseWaitItRanInside)
{
    bool outerReached = false, innerReached = false, innerRan = false;
    // The inner sequence runs inside the outer one's wait; the failing handler inside both.
    After(50, [&] {
        RunHandler([&] {
            innerRan = true;
            WaitRepeated(3000, 1);
            innerReached = true;
        });
    });
    // From the failure on, the queue is served only on the way out: waits that ran on would
    // serve it again and again, once a millisecond for the inner one, until their end.
    After(150, [] {
        RunHandler([] {
            gPumps = 0;
            gCounting = true;
            PostPumpCounter();
            StrToFloat("abc");
        });
    });
    RunHandler([&] {
        WaitTicks(3000);
        outerReached = true;
    });
    const int servedAfterTheFailure = gPumps.load();
    gCounting = false;
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(innerReached);
    EXPECT_FALSE(outerReached);
    EXPECT_LT(servedAfterTheFailure, 20) << "the abandoned waits went on serving the queue";
    EXPECT_EQ(panel.exceptionBoxes,
              std::vector<std::string>{"'abc' is not a valid floating point value."});
    EXPECT_FALSE(AbandonPending());
    // The next handler runs normally.
    bool next = false;
    RunHandler([&] {
        WaitTicks(20);
        next = true;
    });
    EXPECT_TRUE(next);
}

TEST_F(Waits, FailureOutsideAnyWaitAbandonsNothingElse)
{
    RunHandler([] { StrToInt(""); });
    EXPECT_FALSE(AbandonPending());
    EXPECT_NO_THROW(ThrowIfAbandoned());
    bool reached = false;
    RunHandler([&] {
        WaitRepeated(5, 1);
        reached = true;
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(panel.exceptionBoxes.size(), 1u);
}

TEST_F(Waits, ForeignExceptionIsSwallowedWithoutABox)
{
    EXPECT_NO_THROW(RunHandler([] { throw 42; }));
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_FALSE(AbandonPending());
}

// Shutdown cannot be undone within a process, so it runs in a child process of its own.
TEST(WaitsDeathTest, ShutdownEndsEveryWaitAndStopsThePoll)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FakePanel panel;
            SetFrontPanel(&panel, &panel);
            ControlState.Reset();
            ControlState.OpCode = opIdle; // the worker sends nothing
            ControlState.PollEnabled = true;
            StartPollCycle();
            int failure = 0;
            bool reached = false;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &timer, [] {
                BeginShutdown();
                BeginShutdown(); // idempotent
            });
            timer.start(100);
            auto start = Clock::now();
            RunHandler([&] {
                WaitTicks(5000);
                reached = true;
            });
            if (reached || MsSince(start) > 4000)
                failure = 1;
            if (!ShuttingDown() || PollWorkerAlive())
                failure = 2;
            start = Clock::now();
            RunHandler([&] {
                WaitRepeated(5000, 1);
                reached = true;
            });
            if (reached || MsSince(start) > 4000)
                failure = 3;
            long long workerWait = 0;
            std::thread worker([&] {
                const auto begin = Clock::now();
                WaitTicks(5000);
                WaitRepeated(50, 100);
                workerWait = MsSince(begin);
            });
            worker.join();
            if (workerWait > 4000)
                failure = 4;
            StartPollCycle();
            if (PollWorkerAlive())
                failure = 5;
            if (!panel.exceptionBoxes.empty())
                failure = 6;
            std::_Exit(failure);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
