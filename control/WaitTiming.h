// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the timing of the waits (WaitTicks, WaitRepeated, WaitTicksThroughAbandon and
// WorkerSleepUntil, in WaitTiming.cpp) and their bookkeeping (Waits.cpp) give each other. The
// timing is the one piece a build may put its own in place of: the fuzz target's waits let no
// time pass.

#include <condition_variable>
#include <mutex>

// ---- From the bookkeeping ---------------------------------------------------------------------

// Held by a UI-thread wait while it runs: RunHandler ends an abandonment only once no wait is
// left on the stack.
class UiWaitScope
{
public:
    UiWaitScope();
    ~UiWaitScope();
    UiWaitScope(const UiWaitScope &) = delete;
    UiWaitScope &operator=(const UiWaitScope &) = delete;
};
// How deep the UI-thread waits are nested right now.
int UiWaitDepth();

// The lock of every worker sleep, stop request and hand-over, and the condition notified when
// the workers are told to stop, the program closes, or a hand-over is done.
std::mutex &WorkerMutex();
std::condition_variable &WorkerWakeUp();
// Whether a worker must stop: told so, or the program is closing. With WorkerMutex() held.
bool WorkerStopLocked();

// ---- From the timing --------------------------------------------------------------------------

// Ends every UI-thread wait on the stack early, so that each looks at once at what
// AbandonPending and ShuttingDown say. UI thread.
void WakeUiWaits();
