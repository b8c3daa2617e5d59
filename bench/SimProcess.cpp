// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/SimProcess.h"

#include <chrono>
#include <csignal>

// Runs a simulator as a child process with piped stdin and stdout: Start takes its first output
// line as the slave path, Ask sends a command and gathers lines up to a lone ".", and Stop ends
// the child, also after a failed Start and on destruction.
SimProcess::~SimProcess()
{
    Stop();
}

bool SimProcess::Start(const std::string &program, const std::vector<std::string> &arguments,
                       std::string *error)
{
    ChildProcess::Options options;
    options.in = ChildProcess::Stream::Pipe;
    options.out = ChildProcess::Stream::Pipe;
    if (!child_.Start(program, arguments, options, error))
        return false;
    const std::optional<std::string> line = child_.ReadStdoutLine(std::chrono::seconds(10));
    if (!line || line->empty()) {
        if (error)
            *error = program + " printed no slave path";
        Stop();
        return false;
    }
    slavePath_ = *line;
    return true;
}

std::vector<std::string> SimProcess::Ask(const std::string &command, int deadlineMs)
{
    std::vector<std::string> answer;
    if (!child_.WriteStdin(command + "\n"))
        return answer;
    for (;;) {
        // The deadline starts afresh for each line, so a long answer may take longer than
        // deadlineMs in total.
        const std::optional<std::string> reply =
            child_.ReadStdoutLine(std::chrono::milliseconds(deadlineMs));
        // Lines already gathered are dropped, so a caller gets a whole answer or an empty one.
        if (!reply)
            return {};
        if (*reply == ".")
            return answer;
        answer.push_back(*reply);
    }
}

void SimProcess::Stop()
{
    child_.CloseStdin();
    // psu_bench_sim ends on its own when stdin closes; psusim needs the signal.
    if (!child_.WaitForEnd(std::chrono::milliseconds(500))) {
        child_.Signal(SIGTERM);
        child_.WaitForEnd(std::chrono::milliseconds(2500));
    }
    child_.Kill();
}
