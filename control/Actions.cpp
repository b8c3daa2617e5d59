// SPDX-License-Identifier: GPL-3.0-or-later
// What an action reports. The actions themselves sit beside the logic they run: setpoints in
// Setpoints.cpp, output and mode in Switching.cpp, save in Dispatcher.cpp, link and recall in
// Sequences.cpp, the model in Models.cpp.

#include "control/Actions.h"

ActionResult Done()
{
    return {Outcome::Done, std::string()};
}

ActionResult Deferred()
{
    return {Outcome::Deferred, std::string()};
}

ActionResult Refused(const std::string &reason)
{
    return {Outcome::Refused, reason};
}

ActionResult NotLinked()
{
    return {Outcome::NotLinked, kNotLinkedText};
}

ActionResult NoAnswer()
{
    return {Outcome::NotLinked, kNoAnswerText};
}

bool SilencedFor(Actor by)
{
    return by != Actor::User && ControlState.TimedOut;
}

int ModeCode(OutputMode mode)
{
    switch (mode) {
    case OutputMode::Parallel: return opTrackParallel;
    case OutputMode::Series: return opTrackSeries;
    case OutputMode::Independent: break;
    }
    return opTrackIndep;
}

OutputMode ModeOfCode(int code)
{
    switch (code) {
    case opTrackParallel: return OutputMode::Parallel;
    case opTrackSeries: return OutputMode::Series;
    default: return OutputMode::Independent;
    }
}
