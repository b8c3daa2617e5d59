// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ProgramTimeline.h"

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Keeps running time as clock time less the finished pauses, which makes When the inverse of
// RunningMs while not paused.
void ProgramTimeline::Start(TimePoint now)
{
    start_ = now;
    pausedFor_ = {};
    paused_ = false;
}

void ProgramTimeline::Pause(TimePoint now)
{
    // A second Pause must not move pausedAt_, or paused time would count as running.
    if (paused_)
        return;
    pausedAt_ = now;
    paused_ = true;
}

void ProgramTimeline::Resume(TimePoint now)
{
    if (!paused_)
        return;
    pausedFor_ += now - pausedAt_;
    paused_ = false;
}

int64_t ProgramTimeline::RunningMs(TimePoint now) const
{
    const TimePoint until = paused_ ? pausedAt_ : now;
    return duration_cast<milliseconds>(until - start_ - pausedFor_).count();
}

ProgramTimeline::TimePoint ProgramTimeline::When(int64_t runningMs) const
{
    // A pause still open is missing from pausedFor_ until Resume adds it.
    return start_ + pausedFor_ + milliseconds(runningMs);
}
