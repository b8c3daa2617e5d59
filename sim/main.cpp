// SPDX-License-Identifier: GPL-3.0-or-later
#include "psu/Version.h"
#include "sim/CommandLine.h"
#include "sim/ControlConsole.h"
#include "sim/Simulator.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

// Feeds stdin lines to the console until stdin ends; answers go to stderr so that stdout
// carries nothing but the slave path.
class StdinReader
{
public:
    explicit StdinReader(psusim::ControlConsole &console) : console_(console) {}

    // False once stdin has ended.
    bool ReadAvailable()
    {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (discarding_) {
                // The end of a line too long to be a command.
                discarding_ = false;
                continue;
            }
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string answer = console_.Execute(line);
            if (!answer.empty())
                std::cerr << answer << std::endl;
        }
        if (pending_.size() > 4096) {
            pending_.clear();
            discarding_ = true;
        }
        return true;
    }

private:
    psusim::ControlConsole &console_;
    std::string pending_;
    bool discarding_ = false; // the rest of an over-long line is still to come
};

} // namespace

int main(int argc, char **argv)
{
    // A closed standard descriptor would be handed to the pty and then read as the console.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0)
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }

    const psusim::CommandLine commandLine =
        psusim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (commandLine.help) {
        std::cout << psusim::UsageText();
        return 0;
    }
    if (commandLine.version) {
        std::cout << "psusim " PSU_VERSION "\n";
        return 0;
    }
    if (!commandLine.error.empty()) {
        std::cerr << "psusim: " << commandLine.error << "\n" << psusim::UsageText();
        return 2;
    }

    // Blocked before any thread starts, so every thread inherits the mask and the signals
    // arrive only through the descriptor below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("psusim: signalfd");
        return 1;
    }

    // Nobody reads the records of a running program; a bounded history keeps a long session small.
    psusim::SimulatorOptions options = commandLine.options;
    options.historyLimit = 1000;
    psusim::Simulator simulator(options);
    std::string error;
    if (!simulator.Start(&error)) {
        std::cerr << "psusim: " << error << "\n";
        return 1;
    }
    std::printf("%s\n", simulator.SlavePath().c_str());
    std::fflush(stdout);

    psusim::ControlConsole console(simulator);
    StdinReader reader(console);
    bool stdinOpen = true;
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        ::poll(fds, 2, 100);
        if (fds[0].revents & POLLIN)
            break;
        if (fds[1].revents & (POLLIN | POLLHUP))
            stdinOpen = reader.ReadAvailable();
        else if (fds[1].revents & (POLLERR | POLLNVAL))
            stdinOpen = false;
        if (simulator.HungUp() && !commandLine.stay)
            break;
    }
    simulator.Stop();
    ::close(signalFd);
    return 0;
}
