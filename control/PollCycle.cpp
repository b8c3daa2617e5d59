// The poll cycle: nine monitor queries on a worker thread, with deferred setpoints flushed after
// each query's pause. At most one worker is alive: a restart asked for while a cycle is still
// finishing becomes that worker's next cycle instead of a second chain.

#include "control/Init.h"
#include "control/SetpointTable.h"
#include "control/WaitsInternal.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

const char *const kPollQueries[] = {"VOUT1?", "IOUT1?", "VOUT2?", "IOUT2?", "VSET1?",
                                    "VSET2?", "ISET1?", "ISET2?", "STATUS?"};

struct PollWorkerState
{
    std::mutex mutex;
    std::thread thread;
    bool alive = false;
    uint64_t requested = 0;      // cycles asked for so far
    uint64_t started = 0;        // cycles the worker has begun
    Clock::time_point requestTime;
};

PollWorkerState gPoll;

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
    for (const char *query : kPollQueries) {
        if (!ControlState.PollEnabled || !CycleCurrent(cycle) || WorkerStopRequested())
            return;
        SendCommand(query);
        WaitRepeated(300, 1);
        FlushPendingSetpoint();
    }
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
    // Taken before the text is read: a change the user makes while this line is on its way
    // sets the flag again and goes out at the next flush instead of being lost.
    if (!ControlState.PendingSetpoint.exchange(false))
        return;
    const uint8_t op = ControlState.OpCode;
    const SetpointOperation *setpoint = SetpointOperationFor(op);
    if (!setpoint) {
        ControlState.PendingSetpoint = true;
        return;
    }
    const std::string text = MirroredFieldText(setpoint->field);
    // A field holding no number (typed into without Enter) sends nothing either; the change
    // stays pending and goes out once the field holds a number again.
    double ignored;
    if ((setpoint->typed && text == ControlState.LastSent(op)) || !TryStrToFloat(text, ignored)) {
        ControlState.PendingSetpoint = true;
        return;
    }
    if (setpoint->typed)
        ControlState.SetLastSent(op, text);
    SendCommand(setpoint->prefix + FormatSetpoint(text));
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
