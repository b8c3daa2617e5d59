// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawns a program with pipes in place of its three standard streams and talks to it under
// deadlines. Start comes first; the methods that read then go through ReadInto, which appends one
// chunk to the stream's text buffer, and look for what they want in that buffer. A pid_ above zero
// stands for a child not yet reaped, which Signal, WaitForExit and the destructor test before they
// act on it.
extern char **environ;

namespace psusim::testing {

namespace {

void CloseFd(int *fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

} // namespace

ChildProcess::~ChildProcess()
{
    // SIGKILL cannot be caught, so the blocking waitpid returns soon and leaves no zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    CloseFd(&stdin_);
    CloseFd(&stdout_);
    CloseFd(&stderr_);
}

bool ChildProcess::Start(const std::string &program, const std::vector<std::string> &arguments)
{
    int in[2], out[2], err[2];
    // The pipe ends close at exec, while the copies dup2 makes on 0, 1 and 2 stay open. Without
    // the flag the child would hold the write end of its own stdin and never see it end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // The pointers lead into argvText's strings, so that vector must be complete before this loop
    // and unchanged until the spawn.
    for (std::string &text : argvText)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const int result = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent gives up the child's ends; while it held a write end, stdout and stderr would
    // never reach their end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    if (result != 0)
        pid_ = -1;
    return result == 0;
}

bool ChildProcess::WriteStdin(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(stdin_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A pipe may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void ChildProcess::CloseStdin()
{
    CloseFd(&stdin_);
}

bool ChildProcess::ReadInto(int fd, std::string *into, std::chrono::steady_clock::time_point until)
{
    // Clamped at zero because a negative timeout makes poll wait for ever; past the deadline, data
    // already there is still read.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
        std::chrono::steady_clock::duration::zero(), until - std::chrono::steady_clock::now()));
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(remaining.count())) <= 0)
        return false;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // Zero is the end of the stream, so false stands for end, error and timeout alike.
    if (n <= 0)
        return false;
    into->append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ChildProcess::ReadStdoutLine(std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const std::size_t end = stdoutText_.find('\n');
        if (end != std::string::npos) {
            std::string line = stdoutText_.substr(0, end);
            stdoutText_.erase(0, end + 1);
            return line;
        }
        // An unfinished line stays in stdoutText_ for a later call.
        if (!ReadInto(stdout_, &stdoutText_, until))
            return std::nullopt;
    }
}

std::string ChildProcess::ReadStdoutToEnd(std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (ReadInto(stdout_, &stdoutText_, until)) {
    }
    std::string text;
    text.swap(stdoutText_);
    return text;
}

bool ChildProcess::WaitForStderr(std::string_view text, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (stderrText_.find(text) == std::string::npos) {
        if (!ReadInto(stderr_, &stderrText_, until))
            return false;
    }
    return true;
}

void ChildProcess::Signal(int signal)
{
    if (pid_ > 0)
        ::kill(pid_, signal);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (pid_ > 0) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Once reaped, the number may go to another process, so nothing may signal it again.
            pid_ = -1;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        // Nothing to wait on but the child itself; poll its state in short steps.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);
    }
    return std::nullopt;
}

} // namespace psusim::testing
