// SPDX-License-Identifier: GPL-3.0-or-later
// Handler entry and abandonment, the program's shutdown, the workers' stop flag, and the
// hand-over of work from a worker to the UI thread. The timed waits are in WaitTiming.cpp.

#include "control/Init.h"
#include "control/WaitTiming.h"
#include "control/WaitsInternal.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// UI-thread bookkeeping: how deep the waits on the stack are nested, and whether the sequences
// owning them are being abandoned.
int gWaitDepth = 0;
bool gAbandoning = false;
std::atomic<bool> gShutdown{false};

// Worker side: one mutex and condition for every worker sleep and hand-over.
std::mutex gWorkerMutex;
std::condition_variable gWorkerCv;
bool gWorkerStop = false;

void StartAbandon()
{
    gAbandoning = true;
    WakeUiWaits();
}

} // namespace

UiWaitScope::UiWaitScope()
{
    ++gWaitDepth;
}

UiWaitScope::~UiWaitScope()
{
    --gWaitDepth;
}

int UiWaitDepth()
{
    return gWaitDepth;
}

std::mutex &WorkerMutex()
{
    return gWorkerMutex;
}

std::condition_variable &WorkerWakeUp()
{
    return gWorkerCv;
}

bool WorkerStopLocked()
{
    return gWorkerStop || gShutdown.load();
}

bool OnUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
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

void RunHandler(const std::function<void()> &body)
{
    try {
        body();
    } catch (const Abandoned &) {
    } catch (const std::exception &e) {
        if (!gShutdown && QCoreApplication::instance()) {
            try {
                Windows().ShowExceptionBox(ExceptionBoxText(e.what()));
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

bool AbandonPending()
{
    return gAbandoning || gShutdown;
}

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
        WakeUiWaits();
    StopPollWorker();
}

bool ShuttingDown()
{
    return gShutdown;
}

namespace {

// Work a worker hands to the UI thread. Published through the worker mutex, so that the body
// and its results are seen by both threads in order, whatever the event queue does inside.
struct HandOver
{
    std::function<void()> body;
    bool done = false;
    bool abandoned = false;
};
std::deque<std::shared_ptr<HandOver>> gHandOvers; // guarded by gWorkerMutex

// UI thread: runs the oldest hand-over still wanted. One per posted event, so that a hand-over
// runs after the events posted before it (the bursts received meanwhile), not ahead of them.
void RunHandOver()
{
    std::shared_ptr<HandOver> next;
    {
        std::lock_guard<std::mutex> lock(gWorkerMutex);
        while (!gHandOvers.empty() && gHandOvers.front()->abandoned)
            gHandOvers.pop_front();
        if (gHandOvers.empty())
            return;
        next = std::move(gHandOvers.front());
        gHandOvers.pop_front();
    }
    RunHandler(next->body);
    {
        std::lock_guard<std::mutex> lock(gWorkerMutex);
        next->done = true;
    }
    gWorkerCv.notify_all();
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
    QMetaObject::invokeMethod(app, &RunHandOver, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(gWorkerMutex);
    gWorkerCv.wait(lock, [&] { return handOver->done || gWorkerStop || gShutdown.load(); });
    if (!handOver->done)
        handOver->abandoned = true;
    return handOver->done;
}
