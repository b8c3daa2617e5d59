// SPDX-License-Identifier: GPL-3.0-or-later
// The poll cycle: nine monitor queries on a worker thread, with deferred setpoints flushed after
// each query's pause. At most one worker is alive: a restart asked for while a cycle is still
// finishing becomes that worker's next cycle instead of a second chain.

#include "control/Init.h"
#include "control/QuerySequences.h"
#include "control/SetpointTable.h"
#include "control/WaitsInternal.h"

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

struct PollWorkerState
{
    std::mutex mutex;
    std::thread thread;
    bool alive = false;
    uint64_t requested = 0; // cycles asked for so far
    uint64_t started = 0;   // cycles the worker has begun
    Clock::time_point requestTime;
    // When the latest poll query was written whole.
    Clock::time_point lastQuery;
};

PollWorkerState gPoll;

void NoteQuerySent()
{
    std::lock_guard<std::mutex> lock(gPoll.mutex);
    gPoll.lastQuery = Clock::now();
}

// True while this worker's cycle is still the one asked for last.
bool CycleCurrent(uint64_t cycle)
{
    std::lock_guard<std::mutex> lock(gPoll.mutex);
    return gPoll.requested == cycle;
}

void RunCycle(uint64_t cycle, Clock::time_point requestTime)
{
    ControlState.AwaitingReply = false;
    // The pause before the first query runs from the moment the cycle was asked for.
    if (!WorkerSleepUntil(requestTime + std::chrono::milliseconds(200)))
        return;
    const auto polling = [cycle] {
        return ControlState.PollEnabled && CycleCurrent(cycle) && !WorkerStopRequested();
    };
    for (const QueryStep &step : kPollSequence) {
        if (!polling())
            return;
        if (SendPollQuery(step.query))
            NoteQuerySent();
        WaitRepeated(300, 1);
        FlushPendingSetpoint();
    }
    // No query follows the last one in this cycle to notice that it went unanswered; a supply
    // that falls silent there must end in the countdown all the same.
    if (polling() && ControlState.OpCode != opIdle)
        AwaitReply();
}

void WorkerMain()
{
    for (;;) {
        uint64_t cycle;
        Clock::time_point requestTime;
        {
            std::lock_guard<std::mutex> lock(gPoll.mutex);
            if (gPoll.started == gPoll.requested || WorkerStopRequested()) {
                gPoll.alive = false;
                return;
            }
            cycle = gPoll.started = gPoll.requested;
            requestTime = gPoll.requestTime;
        }
        // Nothing raised on the worker has anyone to handle it; the chain just ends here.
        try {
            RunCycle(cycle, requestTime);
        } catch (...) {
            std::lock_guard<std::mutex> lock(gPoll.mutex);
            gPoll.alive = false;
            return;
        }
    }
}

} // namespace

void StartPollCycle()
{
    if (ShuttingDown())
        return;
    if (OnUiThread())
        WatchPolling();
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(gPoll.mutex);
        ++gPoll.requested;
        gPoll.requestTime = Clock::now();
        if (gPoll.alive)
            return;
        finished = std::move(gPoll.thread);
        SetWorkerStop(false);
        gPoll.alive = true;
        gPoll.thread = std::thread(WorkerMain);
    }
    // The previous worker has already left its loop; joining it costs nothing.
    if (finished.joinable())
        finished.join();
}

bool PollCycleOverdue(int ms)
{
    std::lock_guard<std::mutex> lock(gPoll.mutex);
    const Clock::time_point latest = std::max(gPoll.lastQuery, gPoll.requestTime);
    return gPoll.requested != 0 && Clock::now() - latest > std::chrono::milliseconds(ms);
}

void PollCycle()
{
    uint64_t cycle;
    {
        std::lock_guard<std::mutex> lock(gPoll.mutex);
        cycle = gPoll.requested;
    }
    RunCycle(cycle, Clock::now());
}

void FlushPendingSetpoint()
{
    for (const SetpointRow &row : kSetpointRows) {
        if (ControlState.PendingSetpoint.Of(row.field) == opIdle)
            continue;
        // The fields belong to the UI thread: the line is made there, and sent from here.
        std::string text;
        uint8_t op = opIdle;
        if (!RunOnUiThread([&] {
                op = ControlState.PendingSetpoint.Of(row.field);
                text = TakePendingSetpointText(row);
                // Marked on the UI thread with the take, so that no one there sees the change
                // neither pending nor on its way.
                if (!text.empty())
                    ControlState.PendingSetpoint.SetSending(row.field, true);
            })) {
            ControlState.PendingSetpoint.SetSending(row.field, false);
            return;
        }
        // A line that did not go out leaves its change waiting: the output must not come on,
        // nor the change be forgotten, as if the supply held it.
        if (!text.empty() && !SendSetpoint(row, text))
            ControlState.PendingSetpoint.Restore(row.field, op);
        else if (!text.empty())
            ControlState.PendingSetpoint.NoteLeft(row.field);
        if (!text.empty())
            ControlState.PendingSetpoint.SetSending(row.field, false);
    }
}

std::string TakePendingSetpointText(const SetpointRow &row)
{
    // A field the user is typing into holds no setpoint yet: its change waits for Enter, or
    // for the user to leave the field.
    FrontPanel &panel = Panel();
    if (panel.FieldEdited(row.field))
        return std::string();
    // Taken before the text is read: a change the user makes while this line is on its way
    // is pending again and goes out at the next flush instead of being lost.
    const uint8_t op = ControlState.PendingSetpoint.Take(row.field);
    if (op == opIdle)
        return std::string();
    const std::string text = panel.FieldText(row.field);
    double value = 0;
    const std::string rejection = EntryRejection(row, text, value);
    if (!rejection.empty()) {
        // Left holding what Enter would not take: nothing of it reaches the supply.
        RejectEntry(row, rejection);
        return std::string();
    }
    if (op == row.typedOp && HoldsSetpoint(row, text)) {
        ControlState.PendingSetpoint.NoteLeft(row.field);
        return std::string();
    }
    return text;
}

void StopPollWorker()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(gPoll.mutex);
        worker = std::move(gPoll.thread);
    }
    SetWorkerStop(true);
    if (worker.joinable())
        worker.join();
    SetWorkerStop(false);
    std::lock_guard<std::mutex> lock(gPoll.mutex);
    gPoll.alive = false;
    gPoll.started = gPoll.requested;
}

bool PollWorkerAlive()
{
    std::lock_guard<std::mutex> lock(gPoll.mutex);
    return gPoll.alive;
}

bool WaitPollWorkerIdle(int deadlineMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    while (PollWorkerAlive()) {
        if (Clock::now() >= deadline)
            return false;
        if (OnUiThread())
            WaitTicks(5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
