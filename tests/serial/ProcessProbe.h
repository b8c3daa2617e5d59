// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

// Views of this process that show leaks and stray threads without timing anything.
int CountOpenFds();
int CountThreads();
// Starts and joins one thread, so that runtime helpers started with the first thread (the
// thread sanitizer's, for one) exist before a baseline is taken.
void WarmUpThreads();

// Checks cond every few milliseconds until it holds or the deadline passes.
bool WaitUntil(const std::function<bool()> &cond,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));
