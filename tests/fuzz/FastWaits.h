// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Controls of the fuzz build's timing of the waits (FastWaits.cpp), which takes the place of
// control/WaitTiming.cpp there: time never passes, so every input runs at full speed and the
// same way each time.

#include <functional>

// Back to the start state before an input: no queue server, workers held. Hand-overs that a
// stopped worker gave up on are cleared from the queue.
void ResetFastWaits();

// What a UI-thread wait does where the real one would serve the event queue: here it delivers
// the chunks the input lets arrive during a wait, then the hand-overs the workers posted.
// Empty: no chunk arrives.
void SetQueueServer(std::function<void()> serve);

// Until released, a worker's sleep lasts until the workers are stopped, so a worker started
// while chunks are being routed sends nothing alongside them. Released, its sleeps end at once
// and its hand-overs to the UI thread are served here, on the calling (UI) thread, until the
// poll worker has finished. False when it has not finished by the deadline.
bool RunWorkersToEnd(int deadlineMs);
