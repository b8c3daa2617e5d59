// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While one lives, the timeout countdown steps every 10 ms instead of every 150 ms: for a test
// that needs only to see the countdown run through all its labels into Messages, not its pace.
// The labels, their order and everything around the countdown stay as they are; events are
// still served between the steps.

#include "control/CountdownTick.h"

class QuickCountdown
{
public:
    QuickCountdown() { SetCountdownTick(10); }
    ~QuickCountdown() { SetCountdownTick(kCountdownTickMs); }
    QuickCountdown(const QuickCountdown &) = delete;
    QuickCountdown &operator=(const QuickCountdown &) = delete;
};
