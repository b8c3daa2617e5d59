// SPDX-License-Identifier: GPL-3.0-or-later
// The timing of the waits for the fuzz build, in place of control/WaitTiming.cpp: the real waits
// run for 500 ms on a Qt event loop, which would make each input take seconds. Here no time
// passes: a UI wait takes one turn of the queue (WaitRepeated one per repeat; see
// SetQueueServer) and returns, and a worker's sleep is held until the input's end (see
// RunWorkersToEnd). Abandonment, shutdown, the stop flag and the hand-over are the control
// library's own.

#include "tests/fuzz/FastWaits.h"

#include "control/Init.h"
#include "control/WaitTiming.h"
#include "control/WaitsInternal.h"

#include <QCoreApplication>

using Clock = std::chrono::steady_clock;

namespace {

std::function<void()> gQueueServer;
bool gWorkersReleased = false; // under WorkerMutex()

// One turn of the event queue of a UI wait: the posted events are the workers' hand-overs.
// Timers are not served: the control code has none but the real waits'.
void ServeQueue()
{
    if (gQueueServer) {
        // A copy: a nested handler may run a wait that serves the queue again.
        const std::function<void()> serve = gQueueServer;
        serve();
    }
    QCoreApplication::sendPostedEvents();
}

// UiWaitUntil of WaitTiming.cpp with the deadline reached after one turn of the queue.
void UiWait(int ms, bool honourAbandon)
{
    UiWaitScope scope;
    if (ShuttingDown() || (honourAbandon && AbandonPending()))
        throw Abandoned{};
    if (ms <= 0)
        return;
    ServeQueue();
    if (ShuttingDown() || (honourAbandon && AbandonPending()))
        throw Abandoned{};
}

} // namespace

void ResetFastWaits()
{
    gQueueServer = nullptr;
    // A hand-over given up on is skipped when its event is served; served now, it is also gone
    // from the control library's queue instead of piling up there from input to input.
    QCoreApplication::sendPostedEvents();
    std::lock_guard<std::mutex> lock(WorkerMutex());
    gWorkersReleased = false;
}

void SetQueueServer(std::function<void()> serve)
{
    gQueueServer = std::move(serve);
}

bool RunWorkersToEnd(int deadlineMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    {
        std::lock_guard<std::mutex> lock(WorkerMutex());
        gWorkersReleased = true;
    }
    WorkerWakeUp().notify_all();
    for (;;) {
        QCoreApplication::sendPostedEvents();
        if (!PollWorkerAlive())
            return true;
        if (Clock::now() >= deadline)
            return false;
        // Posting a hand-over notifies nobody: look again shortly.
        std::unique_lock<std::mutex> lock(WorkerMutex());
        WorkerWakeUp().wait_for(lock, std::chrono::microseconds(200));
    }
}

// Nothing to wake: a UI wait here never blocks.
void WakeUiWaits() {}

bool WorkerSleepUntil(Clock::time_point)
{
    std::unique_lock<std::mutex> lock(WorkerMutex());
    WorkerWakeUp().wait(lock, [] { return gWorkersReleased || WorkerStopLocked(); });
    return !WorkerStopLocked();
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
    UiWaitScope scope;
    for (int i = 1; i <= count; ++i) {
        if (AbandonPending())
            throw Abandoned{};
        ServeQueue();
        if (AbandonPending())
            throw Abandoned{};
    }
}
