// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a child program for tests, feeds its standard input and reads its output with deadlines.
// Start sets up the streams and spawns the child; the read methods then gather output in two
// buffers, and WaitForEnd or Kill reaps the child and stores its status. A positive pid_ means a
// child not yet reaped, and a descriptor of -1 means a closed stream. Nothing is read in the
// background, so a child that fills a pipe waits until a method reads that stream.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Setting -1 makes a second call do nothing, so a descriptor number that has since been reused is
// not closed by mistake.
void CloseFd(int *fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

// This process's environment with the entries given put over it, for the child.
std::vector<std::string> ChildEnvironment(const std::vector<std::string> &over)
{
    // For an entry with no equals sign, find gives npos and the whole entry is the name.
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> entries;
    for (char **e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // An inherited entry is left out when its name is given anew, since a name listed twice
        // would leave the child's choice open. LANG=C in over thus removes an inherited
        // LANG=de_DE.
        const bool replaced = std::any_of(over.begin(), over.end(), [&](const std::string &o) {
            return nameOf(o) == nameOf(entry);
        });
        if (!replaced)
            entries.emplace_back(entry);
    }
    entries.insert(entries.end(), over.begin(), over.end());
    return entries;
}

// The pointers lead into texts, which must outlive them and not be changed meanwhile. The null at
// the end is how posix_spawn finds the end of the list.
std::vector<char *> Pointers(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Appends what one read from fd gives; false at its end, on an error or by the deadline.
bool ReadInto(int fd, std::string *into, Clock::time_point until)
{
    if (fd < 0)
        return false;
    for (;;) {
        // Never below zero, because poll takes a negative timeout as no limit. After the deadline
        // it still looks once, so data already waiting is read.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(), until - Clock::now()));
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(remaining.count()));
        // A signal cut the wait short; going round again works out the time left, so interruptions
        // do not extend the deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into->append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

} // namespace

ChildProcess::~ChildProcess()
{
    Kill();
}

bool ChildProcess::Start(const std::string &program, const std::vector<std::string> &arguments,
                         const Options &options, std::string *error)
{
    const auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    // Starting anew would overwrite the only record of the earlier pid, and that child could no
    // longer be reaped.
    if (pid_ > 0)
        return fail("cannot start " + program + ": the child before it has not been reaped");
    ClosePipes();
    stdoutText_.clear();
    stderrText_.clear();
    ended_ = false;
    status_.reset();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each stream the child's end, to close here once it has it, and ours.
    struct Plumbing
    {
        int fd;
        Stream stream;
        int *ours;
        int theirs = -1;
    } plumbing[] = {{STDIN_FILENO, options.in, &stdin_},
                    {STDOUT_FILENO, options.out, &stdout_},
                    {STDERR_FILENO, options.err, &stderr_}};
    std::string why;
    for (Plumbing &p : plumbing) {
        // A stream that is neither Null nor Pipe gets no action here, so the child shares this
        // process's own.
        if (p.stream == Stream::Null) {
            const int flags = p.fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
            posix_spawn_file_actions_addopen(&actions, p.fd, "/dev/null", flags, 0);
        } else if (p.stream == Stream::Pipe) {
            int ends[2];
            // Close-on-exec keeps both original ends out of the child; the copy made by dup2 does
            // not carry the flag and stays open. If the child kept the writing end of its own
            // input, it would never see that input end.
            if (::pipe2(ends, O_CLOEXEC) != 0) {
                why = std::string("cannot make a pipe: ") + std::strerror(errno);
                break;
            }
            const bool childReads = p.fd == STDIN_FILENO;
            p.theirs = ends[childReads ? 0 : 1];
            *p.ours = ends[childReads ? 1 : 0];
            posix_spawn_file_actions_adddup2(&actions, p.theirs, p.fd);
        }
    }
    int rc = 0;
    if (why.empty()) {
        std::vector<std::string> argvText{program};
        argvText.insert(argvText.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envText = ChildEnvironment(options.environment);
        std::vector<char *> argv = Pointers(argvText);
        std::vector<char *> env = Pointers(envText);
        rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data());
        // posix_spawn returns the error number instead of setting errno, so rc goes to strerror.
        // The pid is unspecified after a failure and is put back to -1.
        if (rc != 0) {
            pid_ = -1;
            why = "cannot start " + program + ": " + std::strerror(rc);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the child's ends must go, or reads from its output would never reach the end
    // after it exits.
    for (Plumbing &p : plumbing)
        CloseFd(&p.theirs);
    if (!why.empty()) {
        ClosePipes();
        return fail(why);
    }
    return true;
}

// A write may take only part of the bytes, so the loop drops what was taken and offers the rest.
// It can block while the child does not read, as there is no deadline.
bool ChildProcess::WriteStdin(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = stdin_ < 0 ? -1 : ::write(stdin_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The child sees the end of its input once it has read what was already written.
void ChildProcess::CloseStdin()
{
    CloseFd(&stdin_);
}

std::optional<std::string> ChildProcess::ReadStdoutLine(std::chrono::milliseconds deadline)
{
    const auto until = Clock::now() + deadline;
    for (;;) {
        // The buffer is searched before any read, as one read may bring several lines. From
        // "a\nb\nc" two calls give a and b, and c stays for a later call.
        const std::size_t end = stdoutText_.find('\n');
        if (end != std::string::npos) {
            std::string line = stdoutText_.substr(0, end);
            stdoutText_.erase(0, end + 1);
            return line;
        }
        if (!ReadInto(stdout_, &stdoutText_, until))
            return std::nullopt;
    }
}

// Also returns what has come by the deadline, so a result does not prove that the child closed its
// output. Text left over from ReadStdoutLine comes first.
std::string ChildProcess::ReadStdoutToEnd(std::chrono::milliseconds deadline)
{
    const auto until = Clock::now() + deadline;
    while (ReadInto(stdout_, &stdoutText_, until)) {
    }
    std::string text;
    text.swap(stdoutText_);
    return text;
}

bool ChildProcess::WaitForStderr(std::string_view text, std::chrono::milliseconds deadline)
{
    const auto until = Clock::now() + deadline;
    // Searches what has been gathered since Start, so a text split over two reads is found.
    // Nothing is removed, and a second wait for the same text succeeds at once.
    while (stderrText_.find(text) == std::string::npos) {
        if (!ReadInto(stderr_, &stderrText_, until))
            return false;
    }
    return true;
}

void ChildProcess::Signal(int signal)
{
    // The check matters because kill with -1 would signal every process this one may signal.
    if (pid_ > 0)
        ::kill(pid_, signal);
}

bool ChildProcess::WaitForEnd(std::chrono::milliseconds deadline)
{
    const auto until = Clock::now() + deadline;
    while (pid_ > 0) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // An error other than an interruption means there is no child left to wait for. It counts
        // as ended, but with no status, so WaitForExit gives nothing.
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            if (done == pid_)
                status_ = status;
            pid_ = -1;
            ended_ = true;
            break;
        }
        if (Clock::now() >= until)
            return false;
        // Nothing to wait on but the child itself; look at its state in short steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended_;
}

// Gives nothing if the child is still running at the deadline or was ended by a signal; a status
// found by an earlier wait is used again.
std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds deadline)
{
    if (!WaitForEnd(deadline) || !status_ || !WIFEXITED(*status_))
        return std::nullopt;
    return WEXITSTATUS(*status_);
}

void ChildProcess::Kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        pid_t done;
        // Waits without a deadline, since SIGKILL cannot be caught or ignored. Reaping the child
        // here keeps it from staying on as a zombie.
        while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        if (done == pid_)
            status_ = status;
        pid_ = -1;
        ended_ = true;
    }
    // Runs even if the child had already ended, because WaitForEnd leaves the pipes open for
    // output still to be read.
    ClosePipes();
}

void ChildProcess::ClosePipes()
{
    CloseFd(&stdin_);
    CloseFd(&stdout_);
    CloseFd(&stderr_);
}
