// SPDX-License-Identifier: GPL-3.0-or-later
// The program: reads its command line, installs the user's language, creates the windows, shows the
// main one, carries out the run options and runs the message loop until the main window closes.
// --version and --help answer, and a bad option is refused, without a display and before any
// window.

#include "app/StartOptions.h"
#include "app/Startup.h"
#include "psu/Version.h"
#include "ui/ProjectWindows.h"
#include "ui/Translation.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const CommandLine line =
        ReadCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (line.outcome) {
    case CommandLine::Outcome::Answer: std::fputs(line.text.c_str(), stdout); return 0;
    case CommandLine::Outcome::Refuse:
        std::fprintf(stderr, "%s\n", line.text.c_str());
        return kBadCommandLineStatus;
    case CommandLine::Outcome::Run: break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("psupanel"));
    QApplication::setApplicationVersion(QStringLiteral(PSU_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.psupanel.PsuPanel"));
    // The user's language (LANG, LC_ALL, LANGUAGE), before any window takes its texts.
    const Translation translation;

    TProjectWindows windows;
    windows.Form1.show();
    // Once the loop runs, as if the user acted on the window just shown.
    QTimer::singleShot(0, &windows, [&] { ApplyStartOptions(windows, line.options); });
    return QApplication::exec();
}
