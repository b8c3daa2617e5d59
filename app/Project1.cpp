// SPDX-License-Identifier: GPL-3.0-or-later
// The program: creates the windows, shows the main one and runs the message loop until the
// main window closes. --version and --help answer without a display and exit.

#include "psu/Version.h"
#include "ui/ProjectWindows.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kHelp[] =
    "usage: psupanel [--version] [--help]\n"
    "Control panel for a dual-channel programmable bench supply on a serial line (9600 8N1).\n"
    "The port dialog's names COM1 .. COM25 open a device: COMn is the symbolic link\n"
    "$XDG_CONFIG_HOME/psupanel/ports/COMn (default ~/.config/psupanel/ports/COMn) when it\n"
    "exists, for example to a /dev/serial/by-id/ entry; otherwise the n-th serial device\n"
    "present, counting /dev/ttyACM*, then /dev/ttyUSB*, then /dev/ttyS*. Opening a device\n"
    "needs membership of the dialout group.\n";

// The answer to an information option, or nullptr when the program is to run.
const char *InformationFor(int argc, char **argv)
{
    static const std::string version = std::string("psupanel ") + PSU_VERSION + "\n";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return version.c_str();
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return kHelp;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *information = InformationFor(argc, argv)) {
        std::fputs(information, stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("psupanel"));
    QApplication::setApplicationVersion(QStringLiteral(PSU_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.psupanel.PsuPanel"));

    TProjectWindows windows;
    windows.Form1.show();
    return QApplication::exec();
}
