// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A simulator running as a child process: psusim itself or psu_bench_sim. Reads the slave path
// it prints first, and talks to psu_bench_sim's record interface over its stdin and stdout.

#include "tests/support/ChildProcess.h"

#include <string>
#include <sys/types.h>
#include <vector>

class SimProcess
{
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts program with arguments and waits for the slave path on its first output line.
    bool Start(const std::string &program, const std::vector<std::string> &arguments,
               std::string *error);
    const std::string &SlavePath() const { return slavePath_; }
    pid_t Pid() const { return child_.Pid(); }

    // psu_bench_sim only: sends one command line and returns the answer lines before the
    // closing ".". Empty on a dead child or a deadline.
    std::vector<std::string> Ask(const std::string &command, int deadlineMs = 10000);

    // Closes the child's stdin, asks it to end with SIGTERM if it lingers, and reaps it.
    void Stop();

private:
    ChildProcess child_;
    std::string slavePath_;
};
