// SPDX-License-Identifier: GPL-3.0-or-later
// The watch over the poll, on the UI thread: a chain of cycles that has written no query for
// longer than a cycle while the output is on (a last reply that never came, a worker that ended
// or was held up, queries held back at the idle gate) is ended and a new one started, so that
// polling never stops without a word; and a field the supply has not confirmed for over two
// cycles is shown as not current.

#include "control/Init.h"
#include "control/SampleAssembly.h"

#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWatchIntervalMs = 250;

struct Watch
{
    QTimer *timer = nullptr;
    bool polling = false;                    // polling at the last look
    std::array<Clock::time_point, 9> readAt; // indexed by Field: the last reading
    std::array<bool, 9> shownStale{};        // indexed by Field
    std::array<long long, 9> shownAge{};     // seconds, as last shown
};

Watch gWatch;

bool Polling()
{
    return ControlState.OutputOn && ControlState.ReplyMode == rmMonitor;
}

// The poll runs on its own: no switching, countdown or device loss has its hand on it. What the
// operation code says does not count: a code left idle while the output is on holds every poll
// query back at the idle gate, which ends the chain as surely as a lost reply.
bool PollRunsAlone()
{
    return Polling() && ControlState.PollEnabled && ControlState.ProgressMode != pmCountdown &&
           !ControlState.TimedOut && !ControlState.DeviceLost && !ShuttingDown();
}

void ShowCurrent(size_t f)
{
    if (!gWatch.shownStale[f])
        return;
    gWatch.shownStale[f] = false;
    Panel().SetFieldStale(static_cast<Field>(f), false, 0);
}

void RestartOverdueCycle()
{
    // The cycle is over: its missing reply is no longer awaited, and a reply begun in it
    // belongs to nothing that follows.
    ControlState.AwaitingReply = false;
    ControlState.StatusAnswerDue = false;
    RestartReplyCount(0);
    DiscardPartialReply();
    // The poll's own code, so that its queries pass the idle gate again.
    if (ControlState.OpCode == opIdle)
        ControlState.OpCode = opStartPoll;
    Panel().SetStatusText(StatusPanel::Panel1, kPollRestartedText);
    // Said before the restart: the stop rules count the cycle as one that read nothing.
    EndCycleWithoutSample();
    StartPollCycle();
}

void Look()
{
    if (!FrontPanelSet())
        return;
    const auto now = Clock::now();
    if (!Polling()) {
        // Output off: the setpoints show what the panel knows, the readouts are empty.
        for (size_t f = 1; f <= 8; ++f)
            ShowCurrent(f);
        gWatch.polling = false;
        gWatch.timer->stop();
        return;
    }
    if (!gWatch.polling) {
        gWatch.polling = true;
        gWatch.readAt.fill(now);
    }
    if (PollRunsAlone() && PollCycleOverdue(kCycleOverdueMs))
        RestartOverdueCycle();
    for (size_t f = 1; f <= 8; ++f) {
        const auto age =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - gWatch.readAt[f]);
        if (age.count() <= kReadingStaleMs) {
            ShowCurrent(f);
            continue;
        }
        const long long seconds = age.count() / 1000;
        if (gWatch.shownStale[f] && gWatch.shownAge[f] == seconds)
            continue;
        gWatch.shownStale[f] = true;
        gWatch.shownAge[f] = seconds;
        Panel().SetFieldStale(static_cast<Field>(f), true, static_cast<int>(seconds));
    }
}

} // namespace

void WatchPolling()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (!gWatch.timer) {
        gWatch.timer = new QTimer(app);
        QObject::connect(gWatch.timer, &QTimer::timeout, [] { RunHandler(Look); });
    }
    if (!gWatch.timer->isActive())
        gWatch.timer->start(kWatchIntervalMs);
}

void ForgetPollWatch()
{
    gWatch.polling = false;
    gWatch.shownStale.fill(false);
    if (gWatch.timer)
        gWatch.timer->stop();
}

void NoteReading(Field field)
{
    const auto f = static_cast<size_t>(field);
    gWatch.readAt[f] = Clock::now();
    if (FrontPanelSet())
        ShowCurrent(f);
}
