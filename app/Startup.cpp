// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "control/Init.h"
#include "ui/PanelChoice.h"
#include "ui/ProjectWindows.h"
#include "ui/RemoteChoice.h"

#include <cstdio>

void ApplyStartOptions(TProjectWindows &windows, const StartOptions &options)
{
    // The socket first, so that a script started with the panel can connect while the link
    // runs. --listen wins for this run; otherwise the choice remembered, only if it was on.
    const RemoteChoice saved = LoadRemoteChoice();
    bool listened = true;
    if (options.listen)
        listened = windows.Remote.Listen(options.listenAddress, options.listenPort);
    else if (saved.enabled)
        listened = windows.Remote.Listen(saved.Address(), saved.port);
    if (!listened)
        std::fprintf(stderr, "psupanel: %s\n", windows.Remote.Failure().c_str());

    // The port and model chosen in the last run are offered; the options win for this run and
    // are not remembered. Nothing is sent: there is no link yet.
    QString problem;
    const PanelChoice remembered = LoadPanelChoice(windows.Form3.PortNames(), problem);
    if (!problem.isEmpty())
        std::fprintf(stderr, "psupanel: %s\n", problem.toLocal8Bit().constData());
    if (!remembered.port.isEmpty())
        windows.Form3.OfferPort(remembered.port);
    const int model = options.model != 0 ? options.model : remembered.model;
    if (model != 0)
        RunHandler([&] { SelectModel(model); });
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
