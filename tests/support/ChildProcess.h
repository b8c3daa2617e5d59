// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program run as a child process by the tests and the benchmark: pipes on the standard streams
// asked for, reads and waits that end at a deadline, and no child left behind: one still running
// when the object goes is killed and reaped.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    // What one of the child's standard streams is.
    enum class Stream {
        Inherit, // this process's own
        Pipe,    // a pipe to this process
        Null,    // /dev/null
    };
    struct Options
    {
        Stream in = Stream::Inherit;
        Stream out = Stream::Inherit;
        Stream err = Stream::Inherit;
        std::vector<std::string> environment; // NAME=value, over this process's own
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Runs program (a path) with the arguments after it. False, with the reason in error, when it
    // cannot be started or a child of this object still runs.
    bool Start(const std::string &program, const std::vector<std::string> &arguments,
               const Options &options, std::string *error = nullptr);
    pid_t Pid() const { return pid_; }

    bool WriteStdin(std::string_view bytes);
    void CloseStdin();
    // The next line of stdout without its newline, or nothing by the deadline or at its end.
    std::optional<std::string> ReadStdoutLine(std::chrono::milliseconds deadline);
    // Reads stdout to its end, or what came by the deadline.
    std::string ReadStdoutToEnd(std::chrono::milliseconds deadline);
    // Reads stderr until it holds text.
    bool WaitForStderr(std::string_view text, std::chrono::milliseconds deadline);

    void Signal(int signal);
    // True once the child has ended (and been reaped).
    bool WaitForEnd(std::chrono::milliseconds deadline);
    // The exit code, or nothing when the program has not ended normally by the deadline.
    std::optional<int> WaitForExit(std::chrono::milliseconds deadline);
    // Kills the child if it still runs, reaps it and closes the pipes; what it wrote and was not
    // read is lost.
    void Kill();

private:
    void ClosePipes();

    pid_t pid_ = -1;
    bool ended_ = false;
    std::optional<int> status_; // waitpid's, once reaped
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string stdoutText_;
    std::string stderrText_;
};
