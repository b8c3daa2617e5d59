// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/WaitFigures.h"

#include "control/Init.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest of runs runs of body, in ms.
double Longest(int runs, const std::function<double()> &body)
{
    double longest = 0;
    for (int i = 0; i < runs; ++i)
        longest = std::max(longest, body());
    return longest;
}

// WaitRepeated(3, 300) with a handler of 600 ms served in its first repeat: the repeats after
// it make up for it instead of adding their full sleep.
double OverlongRepeat()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }, Qt::QueuedConnection);
    const auto start = Clock::now();
    WaitRepeated(3, 300);
    return MsSince(start);
}

// A WaitTicks(3000) with a WaitRepeated(3000, 1) inside it, both abandoned by a handler that
// fails 150 ms in.
double AbandonedWaits()
{
    QTimer::singleShot(50, [] { RunHandler([] { WaitRepeated(3000, 1); }); });
    QTimer::singleShot(150, [] { RunHandler([] { StrToFloat("abc"); }); });
    const auto start = Clock::now();
    RunHandler([] { WaitTicks(3000); });
    return MsSince(start);
}

// A command at the idle gate while the reply guard is armed: held back at once, not after a
// wait for the reply.
double IdleGate()
{
    const uint8_t op = ControlState.OpCode;
    const bool awaiting = ControlState.AwaitingReply;
    ControlState.OpCode = opIdle;
    ControlState.AwaitingReply = true;
    const auto start = Clock::now();
    SendCommand("OUT1");
    const double ms = MsSince(start);
    ControlState.OpCode = op;
    ControlState.AwaitingReply = awaiting;
    return ms;
}

} // namespace

std::vector<Figure> MeasureWaitFigures(int runs)
{
    std::printf("waits: an overlong repeat, abandoned waits, the idle gate; %d runs each\n", runs);
    const double overlong = Longest(runs, OverlongRepeat);
    const double abandoned = Longest(runs, AbandonedWaits);
    const double gate = Longest(runs, IdleGate);
    const std::string of = " (longest of " + std::to_string(runs) + ")";
    return {
        Figure::Judged("WaitRepeated(3, 300) with a 600 ms handler in its first repeat",
                       Ms(overlong) + of, "900 ms", "< 1350 ms", overlong < 1350),
        Figure::Judged("WaitTicks(3000) and a nested wait abandoned 150 ms in: whole wait",
                       Ms(abandoned) + of, "150 ms", "< 2500 ms", abandoned < 2500),
        Figure::Judged("a command held at the idle gate with the reply guard armed", Ms(gate) + of,
                       "0 ms", "< 400 ms", gate < 400),
    };
}
