// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using Stream = ChildProcess::Stream;

// Bounds the waits that are expected to succeed. They come back as soon as the awaited thing
// happens, so a long value costs time only in a failing run; waits meant to run out use 0 or 100
// ms instead.
constexpr std::chrono::milliseconds kDeadline{10000};
const ChildProcess::Options kPiped{Stream::Pipe, Stream::Pipe, Stream::Pipe, {}};

// Signal 0 delivers nothing and only checks that the pid exists. A failure other than ESRCH, such
// as EPERM, still means there is a process. A child that ended but was not reaped also counts as
// alive, so false shows that it was reaped as well.
bool Alive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// A failed start must leave the object as if it had never been used: no pid, and a wait that
// yields nothing instead of an exit code.
TEST(ChildProcessStart, ReportsAProgramThatCannotRun)
{
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(child.Start("/nonexistent/program", {}, kPiped, &error));
    EXPECT_NE(error.find("/nonexistent/program"), std::string::npos) << error;
    EXPECT_EQ(child.Pid(), -1);
    EXPECT_FALSE(child.WaitForExit(0ms).has_value());
}

// Kill has to reap the first child before the object accepts another, so the same call that was
// refused succeeds right after it.
TEST(ChildProcessStart, RefusesASecondChildWhileTheFirstRuns)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sleep", {"30"}, {}));
    std::string error;
    EXPECT_FALSE(child.Start("/bin/true", {}, {}, &error));
    EXPECT_FALSE(error.empty());
    child.Kill();
    EXPECT_TRUE(child.Start("/bin/true", {}, {}));
    EXPECT_EQ(child.WaitForExit(kDeadline), 0);
}

TEST(ChildProcessStreams, PipesCarryLinesBothWays)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/cat", {}, kPiped));
    ASSERT_TRUE(child.WriteStdin("first\nsecond\nrest"));
    // cat may hand back all its input in one piece, so whatever is read past the first newline has
    // to be kept for the reads that follow.
    EXPECT_EQ(child.ReadStdoutLine(kDeadline), "first");
    EXPECT_EQ(child.ReadStdoutLine(kDeadline), "second");
    // cat ends only when its input does. With stdin left open, the read to the end below would
    // last until its deadline. "rest" has no newline, so it can come back only through that read.
    child.CloseStdin();
    EXPECT_EQ(child.ReadStdoutToEnd(kDeadline), "rest");
    EXPECT_EQ(child.WaitForExit(kDeadline), 0);
}

TEST(ChildProcessStreams, StderrAndTheExitCodeComeBack)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "echo went wrong >&2; exit 3"}, kPiped));
    EXPECT_TRUE(child.WaitForStderr("went wrong", kDeadline));
    EXPECT_EQ(child.WaitForExit(kDeadline), 3);
}

// stdout has to stay a pipe to carry the answer, so only descriptors 0 and 2 are looked up.
// readlink inherits them from the shell and prints one target per line.
TEST(ChildProcessStreams, NullStreamsAreDevNull)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "readlink /proc/self/fd/0 /proc/self/fd/2"},
                            {Stream::Null, Stream::Pipe, Stream::Null, {}}));
    EXPECT_EQ(child.ReadStdoutToEnd(kDeadline), "/dev/null\n/dev/null\n");
    EXPECT_EQ(child.WaitForExit(kDeadline), 0);
}

TEST(ChildProcessStreams, EnvironmentEntriesGoOverTheParentsOwn)
{
    ASSERT_EQ(::setenv("PSU_CHILD_TEST_KEPT", "kept", 1), 0);
    ASSERT_EQ(::setenv("PSU_CHILD_TEST_OVER", "parent", 1), 0);
    ChildProcess child;
    ChildProcess::Options options = kPiped;
    options.environment = {"PSU_CHILD_TEST_OVER=child", "PSU_CHILD_TEST_NEW=new"};
    // The count of 1 from grep shows that the parent's entry was replaced: an environment holding
    // both "=parent" and "=child" would give 2.
    ASSERT_TRUE(child.Start("/bin/sh",
                            {"-c", "echo $PSU_CHILD_TEST_KEPT $PSU_CHILD_TEST_OVER "
                                   "$PSU_CHILD_TEST_NEW; env | grep -c ^PSU_CHILD_TEST_OVER="},
                            options));
    EXPECT_EQ(child.ReadStdoutToEnd(kDeadline), "kept child new\n1\n");
    EXPECT_EQ(child.WaitForExit(kDeadline), 0);
    ::unsetenv("PSU_CHILD_TEST_KEPT");
    ::unsetenv("PSU_CHILD_TEST_OVER");
}

// The child sleeps far longer than the three waits of 100 ms together and writes nothing, so each
// wait can end only by its deadline. Running out of time must not harm the child, which is still
// alive afterwards.
TEST(ChildProcessEnd, WaitsEndAtTheirDeadline)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sleep", {"30"}, kPiped));
    EXPECT_FALSE(child.WaitForEnd(100ms));
    EXPECT_FALSE(child.ReadStdoutLine(100ms).has_value());
    EXPECT_FALSE(child.WaitForExit(100ms).has_value());
    EXPECT_TRUE(Alive(child.Pid()));
}

// Ending and exiting are told apart here: a child killed by a signal has ended, but has no exit
// code. 0 ms is enough for the second wait because the first one has already reaped it.
TEST(ChildProcessEnd, ASignalledChildEndsWithoutAnExitCode)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sleep", {"30"}, {}));
    child.Signal(SIGTERM);
    EXPECT_TRUE(child.WaitForEnd(kDeadline));
    EXPECT_FALSE(child.WaitForExit(0ms).has_value());
    EXPECT_EQ(child.Pid(), -1);
}

TEST(ChildProcessEnd, NoChildOutlivesItsObject)
{
    // The pids are copied out because Pid() is -1 once a child is reaped, and the second one is
    // checked after its object is gone. The inner block makes the destructor run before that
    // check.
    pid_t killed = -1, dropped = -1;
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sleep", {"30"}, kPiped));
        killed = child.Pid();
        child.Kill();
        EXPECT_EQ(child.Pid(), -1);
        EXPECT_FALSE(Alive(killed));
        ASSERT_TRUE(child.Start("/bin/sleep", {"30"}, kPiped));
        dropped = child.Pid();
    }
    EXPECT_FALSE(Alive(dropped));
}

} // namespace
