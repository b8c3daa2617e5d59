// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one wait of the tests and the benchmark: serve the UI thread's event loop until a
// condition holds or a deadline passes. The fixtures keep their own names and deadlines as
// forwarders to it.

#include <functional>

namespace eventwait {

// How the queue is served between two looks at the condition.
enum class Serving {
    // A nested event loop, as the main loop serves it outside any wait: objects deleted later
    // from an outer level stay until that level runs again.
    NestedLoop,
    // QTest::qWait: events are processed and deferred deletes run at once.
    WithDeferredDeletes,
};

// Serves the queue, looking at the condition every pollMs, until it holds; false on deadline.
// The condition is looked at before anything is served.
bool WaitUntil(const std::function<bool()> &condition, int deadlineMs, int pollMs = 5,
               Serving serving = Serving::NestedLoop);

// Serves the queue for ms, waking every pollMs (to see that something does NOT happen). A pollMs
// of ms or more serves it on one timer, adding no wake-ups of its own.
void Serve(int ms, int pollMs = 5);

} // namespace eventwait
