// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The step of the timeout countdown (Progress.cpp): 61 labels, 150 ms apart. The program never
// changes it. A test that needs only to see the countdown run through its labels into Messages
// may shorten it (tests/support/QuickCountdown.h); the countdown's own timing tests keep it.
// UI thread.

constexpr int kCountdownTickMs = 150;

void SetCountdownTick(int ms);
