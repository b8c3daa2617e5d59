// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A step sent through the user's own actions, as the program: the same limits, normalisation
// and deferral to the poll while the output is on.

#include "control/Actions.h"
#include "program/Program.h"

#include <functional>

// Switches the output off first when the step does, then enters its setpoints at the model's
// resolution in the order the poll flushes them (VSET1, VSET2, ISET1, ISET2), then switches the
// output on when the step does, so that the new values are there before it comes on. Returns
// the first result that was refused or not linked, or Done (Deferred setpoints are fine). Stops
// before the next action once goOn says no (the user took over meanwhile), returning Done. May
// wait and throw Abandoned: run it inside RunHandler. UI thread.
ActionResult ApplyStep(const ProgramStep &step, const std::function<bool()> &goOn);
