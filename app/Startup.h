// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the run options ask for, carried out on the windows once the main window is shown.

#include "app/StartOptions.h"

class TProjectWindows;

// The model as its menu item selects it, then the port as the port dialog's OK opens it, then,
// once it opened, the link as the link button links, each a handler of its own. A port that does
// not open shows its reason as the dialog's OK would, and nothing is linked.
void ApplyStartOptions(TProjectWindows &windows, const StartOptions &options);
