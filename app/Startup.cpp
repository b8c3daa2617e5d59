// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "control/Init.h"
#include "ui/ProjectWindows.h"

void ApplyStartOptions(TProjectWindows &windows, const StartOptions &options)
{
    if (options.model != 0)
        RunHandler([&] { SelectModel(options.model); });
    if (options.port.isEmpty())
        return;
    bool opened = false;
    RunHandler([&] {
        windows.Form3.OpenPort(options.port);
        opened = true;
    });
    if (opened && options.link)
        RunHandler([&] { windows.LinkAnswered(true); });
}
