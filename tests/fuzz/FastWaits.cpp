// SPDX-License-Identifier: GPL-3.0-or-later
// The waits, handler entry and UI hand-over of control/Waits.cpp, for the fuzz target only.
// This deliberately duplicates about a hundred lines of Waits.cpp: the real waits run for 500 ms
// on a Qt event queue, which would make each input take seconds. Here no time passes: a UI wait
// takes one turn of the queue (WaitRepeated one per repeat; see SetQueueServer) and returns, and
// a worker's sleep is held until the input's end (see RunWorkersToEnd). Abandonment, the nesting
// count, RunHandler's catching and the hand-over follow Waits.cpp; keep them in step with it.

#include "tests/fuzz/FastWaits.h"

#include "control/Init.h"
#include "control/WaitsInternal.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// UI-thread bookkeeping, as in Waits.cpp.
int gWaitDepth = 0;
bool gAbandoning = false;
std::atomic<bool> gShutdown{false};
std::thread::id gUiThread = std::this_thread::get_id();
std::function<void()> gQueueServer;
std::string gUnexpectedFailure;

// Worker side: one mutex and condition for every worker sleep and hand-over.
std::mutex gWorkerMutex;
std::condition_variable gWorkerCv;
bool gWorkerStop = false;
bool gWorkersReleased = false;

// Work a worker handed to the UI thread, with what the worker waits on. A hand-over the worker
// gave up on is not run later.
struct HandOver
{
    bool done = false;
    bool abandoned = false;
};
struct PostedWork
{
    std::function<void()> body;
    std::shared_ptr<HandOver> handOver;
};
std::deque<PostedWork> gPosted; // under gWorkerMutex

struct WaitScope
{
    WaitScope() { ++gWaitDepth; }
    ~WaitScope() { --gWaitDepth; }
};

void StartAbandon()
{
    gAbandoning = true;
}

// Bookkeeping only: RunHandler handles every failure alike.
void NoteUnexpected(const std::string &what)
{
    if (gUnexpectedFailure.empty())
        gUnexpectedFailure = what.empty() ? "(no message)" : what;
}

void ServePostedWork()
{
    for (;;) {
        PostedWork work;
        {
            std::lock_guard<std::mutex> lock(gWorkerMutex);
            if (gPosted.empty())
                return;
            work = std::move(gPosted.front());
            gPosted.pop_front();
            if (work.handOver->abandoned)
                continue;
        }
        RunHandler(work.body);
        {
            std::lock_guard<std::mutex> lock(gWorkerMutex);
            work.handOver->done = true;
        }
        gWorkerCv.notify_all();
    }
}

// One turn of the event queue of a UI wait.
void ServeQueue()
{
    if (gQueueServer) {
        // A copy: a nested handler may run a wait that serves the queue again.
        const std::function<void()> serve = gQueueServer;
        serve();
    }
    ServePostedWork();
}

// UiWaitUntil of Waits.cpp with the deadline reached after one turn of the queue.
void UiWait(int ms, bool honourAbandon)
{
    WaitScope scope;
    if (gShutdown || (honourAbandon && gAbandoning))
        throw Abandoned{};
    if (ms <= 0)
        return;
    ServeQueue();
    if (gShutdown || (honourAbandon && gAbandoning))
        throw Abandoned{};
}

} // namespace

void ResetFastWaits()
{
    gWaitDepth = 0;
    gAbandoning = false;
    gShutdown = false;
    gUiThread = std::this_thread::get_id();
    gQueueServer = nullptr;
    gUnexpectedFailure.clear();
    std::lock_guard<std::mutex> lock(gWorkerMutex);
    gWorkerStop = false;
    gWorkersReleased = false;
    gPosted.clear();
}

void SetQueueServer(std::function<void()> serve)
{
    gQueueServer = std::move(serve);
}

int UiWaitDepth()
{
    return gWaitDepth;
}

std::string UnexpectedFailure()
{
    return gUnexpectedFailure;
}

bool RunWorkersToEnd(int deadlineMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    {
        std::lock_guard<std::mutex> lock(gWorkerMutex);
        gWorkersReleased = true;
    }
    gWorkerCv.notify_all();
    for (;;) {
        ServePostedWork();
        if (!PollWorkerAlive())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::unique_lock<std::mutex> lock(gWorkerMutex);
        gWorkerCv.wait_for(lock, std::chrono::microseconds(200), [] { return !gPosted.empty(); });
    }
}

bool OnUiThread()
{
    return std::this_thread::get_id() == gUiThread;
}

bool WorkerSleepUntil(Clock::time_point)
{
    std::unique_lock<std::mutex> lock(gWorkerMutex);
    gWorkerCv.wait(lock, [] { return gWorkersReleased || gWorkerStop || gShutdown.load(); });
    return !(gWorkerStop || gShutdown);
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
    if (OnUiThread())
        UiWait(ms, true);
    else
        WorkerSleepUntil(Clock::now());
}

void WaitTicksThroughAbandon(int ms)
{
    UiWait(ms, false);
}

void WaitRepeated(int count, int)
{
    if (!OnUiThread()) {
        WorkerSleepUntil(Clock::now());
        return;
    }
    WaitScope scope;
    for (int i = 1; i <= count; ++i) {
        if (gShutdown || gAbandoning)
            throw Abandoned{};
        ServeQueue();
        if (gShutdown || gAbandoning)
            throw Abandoned{};
    }
}

void RunHandler(const std::function<void()> &body)
{
    try {
        body();
    } catch (const Abandoned &) {
    } catch (const std::exception &e) {
        if (!dynamic_cast<const ConversionError *>(&e))
            NoteUnexpected(e.what());
        if (!gShutdown) {
            try {
                Panel().ShowExceptionBox(ExceptionBoxText(e.what()));
            } catch (...) {
            }
        }
        StartAbandon();
    } catch (...) {
        NoteUnexpected("an exception of no std::exception type");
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
    gShutdown = true;
    gWorkerCv.notify_all();
    StopPollWorker();
}

bool ShuttingDown()
{
    return gShutdown;
}

bool RunOnUiThread(const std::function<void()> &body)
{
    if (OnUiThread()) {
        body();
        return true;
    }
    if (WorkerStopRequested())
        return false;
    auto handOver = std::make_shared<HandOver>();
    std::unique_lock<std::mutex> lock(gWorkerMutex);
    gPosted.push_back(PostedWork{body, handOver});
    gWorkerCv.notify_all();
    gWorkerCv.wait(lock, [&] { return handOver->done || gWorkerStop || gShutdown.load(); });
    if (!handOver->done)
        handOver->abandoned = true;
    return handOver->done;
}
