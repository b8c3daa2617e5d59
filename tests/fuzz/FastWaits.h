// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Controls of the fuzz build's waits (FastWaits.cpp), which replace control/Waits.cpp there:
// time never passes, so every input runs at full speed and the same way each time.

#include <functional>
#include <string>

// Back to the start state before an input: no abandonment, no shutdown, workers not stopped
// and held. The calling thread becomes the UI thread.
void ResetFastWaits();

// What a UI-thread wait does where the real one would serve the event queue: here it delivers
// the chunks the input lets arrive during a wait. Empty: nothing arrives.
void SetQueueServer(std::function<void()> serve);

// Until released, a worker's sleep lasts until the workers are stopped, so a worker started
// while chunks are being routed sends nothing alongside them. Released, its sleeps end at once
// and its hand-overs to the UI thread are served here, on the calling (UI) thread, until the
// poll worker has finished. False when it has not finished by the deadline.
bool RunWorkersToEnd(int deadlineMs);

// How deep the UI-thread waits are nested right now.
int UiWaitDepth();

// The message of the first failure since the reset that RunHandler caught other than a
// conversion failure or an abandonment (which only a fault of the code raises); empty if none.
std::string UnexpectedFailure();
