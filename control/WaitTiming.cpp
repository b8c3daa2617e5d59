// SPDX-License-Identifier: GPL-3.0-or-later
// The timed waits: on the UI thread a nested event loop for each wait, on a worker a sleep on
// the workers' condition. Whether a wait must give up, and the workers' stop flag, are kept by
// Waits.cpp.

#include "control/WaitTiming.h"

#include "control/Init.h"
#include "control/WaitsInternal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// The nested loops of the UI-thread waits on the stack.
std::vector<QEventLoop *> gWaitLoops;

int CeilMs(Clock::duration d)
{
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(d).count());
}

void UiWaitUntil(Clock::time_point deadline, bool honourAbandon)
{
    UiWaitScope scope;
    for (;;) {
        if (ShuttingDown() || (honourAbandon && AbandonPending()))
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

void WakeUiWaits()
{
    for (QEventLoop *loop : gWaitLoops)
        loop->quit();
}

bool WorkerSleepUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(WorkerMutex());
    return !WorkerWakeUp().wait_until(lock, deadline, WorkerStopLocked);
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
    std::optional<UiWaitScope> scope;
    if (ui)
        scope.emplace();
    for (int i = 1; i <= count; ++i) {
        if (ui) {
            if (AbandonPending())
                throw Abandoned{};
            QCoreApplication::processEvents();
            if (AbandonPending())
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
