// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the run options ask for, carried out on the windows once the main window is shown.

#include "app/StartOptions.h"

class TProjectWindows;

// In order: the remote socket as --listen names it, else as remembered when it was on (a failure
// to listen goes to stderr and the Remote control window); the port and model remembered from
// the last run offered (a file ignored says why on stderr); the model, as given or else as
// remembered, as its menu item selects it; the port as the port dialog's OK opens it; once it
// opened, the link as the link button links. Each a handler of its own. A port that does not
// open shows its reason as the dialog's OK would, and nothing is linked.
void ApplyStartOptions(TProjectWindows &windows, const StartOptions &options);
