// SPDX-License-Identifier: GPL-3.0-or-later
// Cooperative waits, handler entry and abandonment, and the hand-over of work from a worker to
// the UI thread.

#include "control/Init.h"
#include "control/WaitsInternal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// UI-thread bookkeeping: the nested loops of the waits on the stack, and whether the
// sequences owning them are being abandoned.
std::vector<QEventLoop *> gWaitLoops;
int gWaitDepth = 0;
bool gAbandoning = false;
std::atomic<bool> gShutdown{false};

// Worker side: one mutex and condition for every worker sleep and hand-over.
std::mutex gWorkerMutex;
std::condition_variable gWorkerCv;
bool gWorkerStop = false;

struct WaitScope
{
    WaitScope() { ++gWaitDepth; }
    ~WaitScope() { --gWaitDepth; }
};

void QuitWaitLoops()
{
    for (QEventLoop *loop : gWaitLoops)
        loop->quit();
}

void StartAbandon()
{
    gAbandoning = true;
    QuitWaitLoops();
}

int CeilMs(Clock::duration d)
{
    return static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(d).count());
}

void UiWaitUntil(Clock::time_point deadline, bool honourAbandon)
{
    WaitScope scope;
    for (;;) {
        if (gShutdown || (honourAbandon && gAbandoning))
            throw Abandoned{};
        const auto now = Clock::now();
        if (now >= deadline)
            return;
        QEventLoop loop;
        gWaitLoops.push_back(&loop);
        QTimer::singleShot(CeilMs(deadline - now), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        gWaitLoops.erase(std::find(gWaitLoops.begin(), gWaitLoops.end(), &loop));
    }
}

} // namespace

bool OnUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool WorkerSleepUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(gWorkerMutex);
    return !gWorkerCv.wait_until(lock, deadline, [] { return gWorkerStop || gShutdown.load(); });
}

bool WorkerStopRequested()
{
    std::lock_guard<std::mutex> lock(gWorkerMutex);
    return gWorkerStop || gShutdown;
}

void SetWorkerStop(bool stop)
{
    {
        std::lock_guard<std::mutex> lock(gWorkerMutex);
        gWorkerStop = stop;
    }
    gWorkerCv.notify_all();
}

void WaitTicks(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    if (OnUiThread())
        UiWaitUntil(deadline, true);
    else
        WorkerSleepUntil(deadline);
}

void WaitTicksThroughAbandon(int ms)
{
    UiWaitUntil(Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), false);
}

void WaitRepeated(int count, int ms)
{
    const bool ui = OnUiThread();
    const auto step = std::chrono::milliseconds(std::max(ms, 0));
    const auto start = Clock::now();
    if (!ui) {
        // A worker has no queue to serve: one sleep to the same deadline instead of a wake-up
        // every ms. Stopping the workers still ends it early.
        WorkerSleepUntil(start + std::max(count, 0) * step);
        return;
    }
    std::optional<WaitScope> scope;
    if (ui)
        scope.emplace();
    for (int i = 1; i <= count; ++i) {
        if (ui) {
            if (gShutdown || gAbandoning)
                throw Abandoned{};
            QCoreApplication::processEvents();
            if (gShutdown || gAbandoning)
                throw Abandoned{};
        }
        // Sleep towards this repeat's deadline, never longer than one step, so that the
        // oversleeping of earlier repeats is made up instead of adding up.
        const auto target = start + i * step;
        const auto now = Clock::now();
        if (now < target) {
            const auto until = std::min(target, now + step);
            if (ui)
                std::this_thread::sleep_until(until);
            else if (!WorkerSleepUntil(until))
                return;
        }
    }
}

void RunHandler(const std::function<void()> &body)
{
    try {
        body();
    } catch (const Abandoned &) {
    } catch (const std::exception &e) {
        if (!gShutdown && QCoreApplication::instance()) {
            try {
                Panel().ShowExceptionBox(ExceptionBoxText(e.what()));
            } catch (...) {
            }
        }
        StartAbandon();
    } catch (...) {
        StartAbandon();
    }
    if (gWaitDepth == 0)
        gAbandoning = false;
}

void ThrowIfAbandoned()
{
    if (gAbandoning || gShutdown)
        throw Abandoned{};
}

bool AbandonPending() { return gAbandoning || gShutdown; }

void BeginShutdown()
{
    {
        // Set under the mutex: a worker between testing the flag and waiting would miss the
        // notification otherwise, and sleep on.
        std::lock_guard<std::mutex> lock(gWorkerMutex);
        gShutdown = true;
    }
    gWorkerCv.notify_all();
    if (OnUiThread())
        QuitWaitLoops();
    StopPollWorker();
}

bool ShuttingDown() { return gShutdown; }

namespace {

// Work a worker hands to the UI thread. Published through the worker mutex, so that the body
// and its results are seen by both threads in order, whatever the event queue does inside.
struct HandOver
{
    std::function<void()> body;
    bool done = false;
    bool abandoned = false;
};
std::deque<std::shared_ptr<HandOver>> gHandOvers;   // guarded by gWorkerMutex

// UI thread: runs every hand-over that is still wanted.
void RunHandOvers()
{
    for (;;) {
        std::shared_ptr<HandOver> next;
        {
            std::lock_guard<std::mutex> lock(gWorkerMutex);
            if (gHandOvers.empty())
                return;
            next = std::move(gHandOvers.front());
            gHandOvers.pop_front();
            if (next->abandoned)
                continue;
        }
        RunHandler(next->body);
        {
            std::lock_guard<std::mutex> lock(gWorkerMutex);
            next->done = true;
        }
        gWorkerCv.notify_all();
    }
}

} // namespace

bool RunOnUiThread(const std::function<void()> &body)
{
    if (OnUiThread()) {
        body();
        return true;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || WorkerStopRequested())
        return false;
    // The worker waits on its own condition, not on a blocking queued call, so that a UI
    // thread stopping and joining the worker can always release it. A hand-over the worker
    // gave up on is not run later.
    auto handOver = std::make_shared<HandOver>();
    handOver->body = body;
    {
        std::lock_guard<std::mutex> lock(gWorkerMutex);
        gHandOvers.push_back(handOver);
    }
    QMetaObject::invokeMethod(app, &RunHandOvers, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(gWorkerMutex);
    gWorkerCv.wait(lock, [&] { return handOver->done || gWorkerStop || gShutdown.load(); });
    if (!handOver->done)
        handOver->abandoned = true;
    return handOver->done;
}
