// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common ground of the control tests: a fresh control record, a recording front panel, a
// wire that records every line with the time and thread it was finished on, a scripted supply
// (started by the tests that want answers), and no poll worker left behind.

#include "tests/control/RecordingPanel.h"
#include "tests/support/EventWait.h"
#include "tests/support/ScriptedSupply.h"
#include "tests/support/WireCapture.h"

#include "control/Init.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ControlFixture : public ::testing::Test
{
protected:
    using Clock = std::chrono::steady_clock;

    struct LineStamp
    {
        Clock::time_point time;
        std::thread::id thread;
    };

    void SetUp() override;
    void TearDown() override;

    // Serves the UI queue as the main event loop does (outside any wait) until the condition
    // holds; false on deadline.
    static bool WaitFor(const std::function<bool()> &condition, int deadlineMs = 10000)
    {
        return eventwait::WaitUntil(condition, deadlineMs);
    }
    // Serves the UI queue for a while, to see that something does not happen.
    static void Serve(int ms) { eventwait::Serve(ms); }
    // Runs action once on the UI thread as soon as condition holds; checked every 2 ms, inside
    // nested waits as well.
    void When(std::function<bool()> condition, std::function<void()> action);
    // Runs action once on the UI thread after ms milliseconds; never after the test has ended.
    void After(int ms, std::function<void()> action);

    // A field changed as the windows change it.
    static void Type(Field field, const std::string &text) { SetField(field, text); }

    std::vector<std::string> Lines() const { return wire.Lines(); }
    std::vector<std::string> LinesFrom(size_t first) const;
    std::vector<LineStamp> Stamps() const;
    // Milliseconds between the ends of two written lines.
    long long GapMs(size_t from, size_t to) const;

    RecordingPanel panel;
    WireCapture wire;
    ScriptedSupply supply{wire};
    std::thread::id uiThread;
    // Write requests accepted before the port starts refusing; negative: no limit.
    std::atomic<long> byteBudget{-1};

private:
    mutable std::mutex stampMutex_;
    std::vector<LineStamp> stamps_;
    std::vector<std::unique_ptr<QTimer>> watchers_;
};
