// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line, read before the application object and any window exist: the information
// options answer at once, the run options say what to do once the main window is up, a bad
// value refuses the run. Anything else on the line is left to Qt.

#include <QHostAddress>
#include <QString>

#include <string>
#include <vector>

struct StartOptions
{
    QString port;      // "COM3": opened as the port dialog's OK opens it; empty: none
    int model = 0;     // 1..3, as the model menu's item; 0: the model the panel starts with
    bool link = false; // links once the port is open, "Do you Reset?" answered yes
    bool listen = false;
    QHostAddress listenAddress;
    quint16 listenPort = 0;
};

struct CommandLine
{
    enum class Outcome {
        Run,    // options holds what to do
        Answer, // text goes to stdout, exit status 0 (--version, --help)
        Refuse, // text, one line, goes to stderr, exit status 2
    };
    Outcome outcome = Outcome::Run;
    std::string text;
    StartOptions options;
};

constexpr int kBadCommandLineStatus = 2;

// arguments without the program's own name. "--name value" and "--name=value" are the same.
CommandLine ReadCommandLine(const std::vector<std::string> &arguments);
