// SPDX-License-Identifier: GPL-3.0-or-later
// One random session for one seed: prints its trace (the actions, the wire lines, the checks
// and any violation) and a summary line; exits 1 when a violation was found. bench/session
// runs it seed after seed.

#include "tests/session/RandomSession.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::uint32_t seed = 1;
    int actions = 40;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seed")
            seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (option == "--actions")
            actions = std::atoi(argv[i + 1]);
    }
    QTemporaryDir config;
    const session::Outcome outcome =
        session::Run(session::RandomSchedule(seed, actions), config.path().toStdString());
    std::cout << session::Report(seed, outcome);
    std::cout << "summary seed=" << seed << " actions=" << outcome.actions
              << " checks=" << outcome.checks << " violations=" << outcome.violations.size()
              << " skipped=" << outcome.skipped.size() << "\n";
    return outcome.violations.empty() ? 0 : 1;
}
