// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/EventWait.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace eventwait {

bool WaitUntil(const std::function<bool()> &condition, int deadlineMs, int pollMs, Serving serving)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        if (serving == Serving::WithDeferredDeletes) {
            QTest::qWait(pollMs);
            continue;
        }
        QEventLoop loop;
        // Precise, so that a single step as long as the whole wait does not end before it.
        QTimer::singleShot(pollMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void Serve(int ms, int pollMs)
{
    WaitUntil([] { return false; }, ms, pollMs);
}

} // namespace eventwait
