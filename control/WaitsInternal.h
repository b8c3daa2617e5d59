// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces of the waits shared inside unit Init only.

#include <chrono>
#include <functional>

// Like WaitTicks on the UI thread, but a nested handler's failure does not cut it short (only
// the program closing does): the timeout countdown always ends in Messages, and switching off,
// a save or a mode change, once the poll is silenced, completes.
void WaitTicksThroughAbandon(int ms);

// Worker side: sleeps until the deadline or until the workers are told to stop.
// Returns false when stopped.
bool WorkerSleepUntil(std::chrono::steady_clock::time_point deadline);
bool WorkerStopRequested();
void SetWorkerStop(bool stop);
