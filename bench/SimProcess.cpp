// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/SimProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using Clock = std::chrono::steady_clock;

SimProcess::~SimProcess()
{
    Stop();
}

bool SimProcess::Start(const std::string &program, const std::vector<std::string> &arguments,
                       std::string *error)
{
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (rc != 0) {
        pid_ = -1;
        if (error)
            *error = "cannot start " + program + ": " + std::strerror(rc);
        Stop();
        return false;
    }
    if (!ReadLine(slavePath_, 10000) || slavePath_.empty()) {
        if (error)
            *error = program + " printed no slave path";
        Stop();
        return false;
    }
    return true;
}

bool SimProcess::ReadLine(std::string &line, int deadlineMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || fromChild_ < 0)
            return false;
        pollfd fd{fromChild_, POLLIN, 0};
        const int rc = ::poll(&fd, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        char buffer[65536];
        const ssize_t got = ::read(fromChild_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

std::vector<std::string> SimProcess::Ask(const std::string &command, int deadlineMs)
{
    std::vector<std::string> answer;
    if (toChild_ < 0)
        return answer;
    const std::string line = command + "\n";
    if (::write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return answer;
    for (std::string reply; ReadLine(reply, deadlineMs);) {
        if (reply == ".")
            return answer;
        answer.push_back(reply);
    }
    return {};
}

void SimProcess::Stop()
{
    if (toChild_ >= 0) {
        ::close(toChild_);
        toChild_ = -1;
    }
    if (pid_ > 0) {
        // psu_bench_sim ends on its own when stdin closes; psusim needs the signal.
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        int status = 0;
        bool signalled = false;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            if (!signalled && Clock::now() >= deadline - std::chrono::milliseconds(2500)) {
                ::kill(pid_, SIGTERM);
                signalled = true;
            }
            ::usleep(10000);
        }
        pid_ = -1;
    }
    if (fromChild_ >= 0) {
        ::close(fromChild_);
        fromChild_ = -1;
    }
}
