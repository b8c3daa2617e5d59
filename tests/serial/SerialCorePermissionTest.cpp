// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/SerialCore.h"

#include "ProcessProbe.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <string>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks that opening a device without permission gives a helpful reason and leaves no descriptor
// behind. The test takes the permission away with chmod, then runs the open either directly or,
// under root, in a forked child with another identity. The child sends its result back through a
// pipe as one text, so both routes end in the same checks.
constexpr uid_t Nobody = 65534;

// Opens path and describes the outcome as "<reason>\n<leak|no leak>".
std::string TryOpen(const std::string &path)
{
    serial::SerialCore core(nullptr, nullptr);
    const int fdsBefore = CountOpenFds();
    const serial::OpenResult result = core.Open(path);
    const int fdsAfter = CountOpenFds();
    // Comes after the second count, so that count shows what Open itself left behind.
    core.Close();
    return (result.ok ? std::string("opened") : result.reason) + "\n" +
           (fdsAfter == fdsBefore ? "no leak" : "leak");
}

// Root passes every permission check, so the open runs in a child that has become nobody.
std::string TryOpenAsNobody(const std::string &path)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(channel[0]);
        std::string outcome;
        // The uid goes last, because after setuid the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            outcome = "cannot become nobody";
        } else {
            // Changing identity hides /proc/self/fd from the new identity unless restored.
            ::prctl(PR_SET_DUMPABLE, 1);
            outcome = TryOpen(path);
        }
        ssize_t put = ::write(channel[1], outcome.data(), outcome.size());
        ::_exit(put == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string outcome;
    char buf[512];
    ssize_t n;
    // End of file comes when the child exits, since the parent has closed its own write end.
    while ((n = ::read(channel[0], buf, sizeof buf)) > 0)
        outcome.append(buf, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return outcome;
}

TEST(SerialCorePermissionTest, DeniedDeviceNamesTheDialoutGroupAndLeaksNothing)
{
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    std::string outcome;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0600), 0);
        outcome = TryOpenAsNobody(pty.SlavePath());
    } else {
        // Mode 0 shuts out the owner too, which is what an ordinary user is here.
        ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0), 0);
        outcome = TryOpen(pty.SlavePath());
    }
    EXPECT_NE(outcome.find("permission denied on " + pty.SlavePath()), std::string::npos)
        << outcome;
    EXPECT_NE(outcome.find("dialout"), std::string::npos) << outcome;
    EXPECT_NE(outcome.find("\nno leak"), std::string::npos) << outcome;
}

} // namespace
