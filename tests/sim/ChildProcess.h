// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace psusim::testing {

// Runs a program with pipes on its stdin, stdout and stderr; kills it if a test leaves it running.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Start(const std::string &program, const std::vector<std::string> &arguments);
    bool WriteStdin(std::string_view bytes);
    void CloseStdin();
    // The next line of stdout without its newline, or nothing by the deadline.
    std::optional<std::string> ReadStdoutLine(std::chrono::milliseconds deadline);
    // Reads stdout to its end.
    std::string ReadStdoutToEnd(std::chrono::milliseconds deadline);
    // Reads stderr until it holds text.
    bool WaitForStderr(std::string_view text, std::chrono::milliseconds deadline);
    void Signal(int signal);
    // The exit code, or nothing when the program has not ended normally by the deadline.
    std::optional<int> WaitForExit(std::chrono::milliseconds deadline);

private:
    static bool ReadInto(int fd, std::string *into, std::chrono::steady_clock::time_point until);

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string stdoutText_;
    std::string stderrText_;
};

} // namespace psusim::testing
