// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/control/ControlFixture.h"

#include <QCoreApplication>

// Puts the shared control state, the front panel and the port writer into a known state before
// each test and takes them down after it. Lines sent by the code under test pass through the
// installed writer, which can refuse them, hands them to the wire capture and stamps finished
// lines for Stamps and GapMs. The writer captures this fixture, so TearDown stops the supply and
// the poll worker before it removes the writer.
void ControlFixture::SetUp()
{
    ControlState.Reset();
    // The control tests act as on a linked supply unless they unlink it.
    ControlState.Linked = true;
    uiThread = std::this_thread::get_id();
    SetFrontPanel(&panel, &panel);
    SetPortWriter([this](const uint8_t *data, size_t length) {
        long budget = byteBudget.load();
        // Zero refuses every write and a negative budget accepts without counting; a budget of 2
        // lets two writes through to the wire, then refuses.
        if (budget == 0)
            return false;
        if (budget > 0)
            byteBudget = budget - 1;
        if (!wire.Write(data, length))
            return false;
        // Only a write that ends in a newline is stamped, so a line sent in pieces gets one stamp,
        // at its last piece.
        if (length > 0 && data[length - 1] == '\n') {
            std::lock_guard<std::mutex> lock(stampMutex_);
            stamps_.push_back({Clock::now(), std::this_thread::get_id()});
        }
        return true;
    });
}

void ControlFixture::TearDown()
{
    watchers_.clear();
    supply.Stop();
    ControlState.PollEnabled = false;
    ControlState.OpCode = opIdle;
    StopPollWorker();
    // Hand-overs a stopped worker left queued must not run in the next test.
    QCoreApplication::removePostedEvents(QCoreApplication::instance());
    SetPortWriter(nullptr);
    SetFrontPanel(nullptr, nullptr);
}

void ControlFixture::When(std::function<bool()> condition, std::function<void()> action)
{
    auto timer = std::make_unique<QTimer>();
    QTimer *raw = timer.get();
    raw->setInterval(2);
    QObject::connect(raw, &QTimer::timeout, raw, [raw, condition, action] {
        if (!condition())
            return;
        // Stopped before the action runs, so an action that serves events in a nested wait is not
        // started a second time.
        raw->stop();
        action();
    });
    raw->start();
    watchers_.push_back(std::move(timer));
}

void ControlFixture::After(int ms, std::function<void()> action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), action);
    timer->start(ms);
    watchers_.push_back(std::move(timer));
}

std::vector<std::string> ControlFixture::LinesFrom(size_t first) const
{
    const std::vector<std::string> lines = wire.Lines();
    if (first >= lines.size())
        return {};
    return std::vector<std::string>(lines.begin() + static_cast<long>(first), lines.end());
}

std::vector<ControlFixture::LineStamp> ControlFixture::Stamps() const
{
    std::lock_guard<std::mutex> lock(stampMutex_);
    return stamps_;
}

long long ControlFixture::GapMs(size_t from, size_t to) const
{
    const auto stamps = Stamps();
    if (from >= stamps.size() || to >= stamps.size())
        return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(stamps[to].time -
                                                                 stamps[from].time)
        .count();
}
