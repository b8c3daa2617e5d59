// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the port fails: the reason the user reads names what was tried and why it failed,
// and the failed open keeps no descriptor and leaves the port closed.

#include "serial/SerialCore.h"
#include "serial/TComm.h"
#include "sim/PseudoTerminal.h"
#include "tests/support/OpenDescriptors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each case points a COM1 symlink in a temporary config directory at a device, makes that device
// impossible to open in one way, and passes the outcome of a single open attempt back as an
// Attempt for the shared checks. The attempt runs in the test process, or in a forked child when
// the tests run as root. XDG_CONFIG_HOME and the symlink have to be in place before StartComm is
// called. The last test instead retries on one TComm after the holder lets go.
enum class Failure { MissingDevice, PermissionDenied, HeldByAnother };

struct OpenFailureCase
{
    const char *name;
    Failure failure;
    const char *reasonHas; // besides the device path
};

void PrintTo(const OpenFailureCase &row, std::ostream *os)
{
    *os << row.name;
}

// What one open attempt showed: the reason and whether descriptors were left behind.
struct Attempt
{
    std::string reason;
    bool opened = false;
    bool leaked = false;
};

// The inner scope destroys the TComm before descriptors are counted again, so a port that did open
// is not reported as a leak as well.
Attempt TryStartComm()
{
    Attempt attempt;
    const int before = OpenDescriptorCount();
    {
        TComm comm;
        comm.CommName = QStringLiteral("COM1");
        QString reason;
        attempt.opened = comm.StartComm(&reason);
        attempt.reason = reason.toStdString();
        // A false return is not enough: a port that still says it is open, or accepts a byte, also
        // counts as opened.
        if (!attempt.opened && (comm.IsOpen() || comm.WriteCommData("x", 1)))
            attempt.opened = true;
    }
    attempt.leaked = OpenDescriptorCount() != before;
    return attempt;
}

// Root passes every permission check, so the attempt runs in a child that became nobody.
Attempt TryStartCommAsNobody()
{
    constexpr uid_t kNobody = 65534;
    int channel[2];
    if (pipe(channel) != 0)
        return {"pipe failed", false, false};
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        // Sent if the identity change fails. It has the same three parts as a real report, so the
        // parent parses it normally and the test fails on the reason text.
        std::string report = "cannot become nobody\n0\n0";
        // Groups go first, because after setuid the process may no longer change them. Emptying
        // the supplementary groups keeps an inherited one from granting access to the device.
        if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
            // Without this the changed identity may not read its own /proc/self/fd.
            prctl(PR_SET_DUMPABLE, 1);
            const Attempt attempt = TryStartComm();
            report = attempt.reason + "\n" + (attempt.opened ? "1" : "0") + "\n" +
                     (attempt.leaked ? "1" : "0");
        }
        const ssize_t put = write(channel[1], report.data(), report.size());
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // and keeps the child from going on with the rest of the test.
        _exit(put == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    // While the parent holds its own write end, read never sees end of file and the loop below
    // would hang.
    close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Attempt attempt;
    // Split from the end, so a reason may itself contain newlines. For "cannot become
    // nobody\n0\n0", second is 22 and first is 20, leaving the digits at 21 and 23.
    const size_t second = report.rfind('\n');
    const size_t first = second == std::string::npos ? second : report.rfind('\n', second - 1);
    if (first == std::string::npos)
        return {"no report from the child: " + report, false, false};
    attempt.reason = report.substr(0, first);
    attempt.opened = report.substr(first + 1, second - first - 1) == "1";
    attempt.leaked = report.substr(second + 1) == "1";
    return attempt;
}

class PortOpenFailure : public ::testing::TestWithParam<OpenFailureCase>
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(pty.Open(&error)) << error;
        ports = config.path().toStdString() + "/psupanel/ports";
        fs::create_directories(ports);
        // Readable for nobody too, so that the child resolves COM1 as the user would.
        for (const fs::path &dir : {fs::path(config.path().toStdString()),
                                    fs::path(ports).parent_path(), fs::path(ports)})
            fs::permissions(dir, fs::perms(0755));
        // The forked child inherits this, so it resolves COM1 through the same directory.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }

    void TearDown() override { holder.Close(); }

    QTemporaryDir config;
    std::string ports;
    psusim::PseudoTerminal pty;
    serial::SerialCore holder{nullptr, nullptr};
};

TEST_P(PortOpenFailure, ReasonNamesTheDeviceAndNothingStaysOpen)
{
    const OpenFailureCase &row = GetParam();
    std::string device = pty.SlavePath();
    Attempt attempt;
    switch (row.failure) {
    case Failure::MissingDevice:
        device = "/dev/psupanel-unplugged-adapter";
        // The link dangles on purpose; the reason must name this target, not just COM1.
        fs::create_symlink(device, ports + "/COM1");
        attempt = TryStartComm();
        break;
    case Failure::PermissionDenied:
        fs::create_symlink(device, ports + "/COM1");
        if (geteuid() == 0) {
            ASSERT_EQ(chmod(device.c_str(), 0600), 0);
            attempt = TryStartCommAsNobody();
        } else {
            // Mode 0 refuses even the owner, so no change of identity is needed here.
            ASSERT_EQ(chmod(device.c_str(), 0), 0);
            attempt = TryStartComm();
        }
        break;
    case Failure::HeldByAnother: {
        fs::create_symlink(device, ports + "/COM1");
        // Opened before the attempt, so its descriptor is already in the first count and is not
        // taken for a leak.
        const serial::OpenResult held = holder.Open(device);
        ASSERT_TRUE(held.ok) << held.reason;
        attempt = TryStartComm();
        break;
    }
    }

    EXPECT_FALSE(attempt.opened);
    EXPECT_FALSE(attempt.leaked) << "a descriptor was left open";
    EXPECT_NE(attempt.reason.find("COM1: "), std::string::npos) << attempt.reason;
    EXPECT_NE(attempt.reason.find(device), std::string::npos) << attempt.reason;
    EXPECT_NE(attempt.reason.find(row.reasonHas), std::string::npos) << attempt.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, PortOpenFailure,
    ::testing::Values(OpenFailureCase{"MissingDeviceNamesTheResolvedPath", Failure::MissingDevice,
                                      "no such device"},
                      OpenFailureCase{"PermissionDeniedNamesTheDialoutGroup",
                                      Failure::PermissionDenied, "dialout"},
                      OpenFailureCase{"BusyPortSaysAnotherProgramHoldsIt", Failure::HeldByAnother,
                                      "another program holds the port"}),
    [](const ::testing::TestParamInfo<OpenFailureCase> &info) { return info.param.name; });

TEST(PortOpenAfterFailure, PortOpensOnceTheOtherProgramLetsGo)
{
    QTemporaryDir config;
    psusim::PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.Open(&error)) << error;
    fs::create_directories(config.path().toStdString() + "/psupanel/ports");
    fs::create_symlink(pty.SlavePath(), config.path().toStdString() + "/psupanel/ports/COM1");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    serial::SerialCore holder(nullptr, nullptr);
    ASSERT_TRUE(holder.Open(pty.SlavePath()).ok);

    TComm comm;
    QString reason;
    // The same TComm is started again below, so a failed start must leave it usable.
    EXPECT_FALSE(comm.StartComm(&reason));
    holder.Close();
    EXPECT_TRUE(comm.StartComm(&reason)) << reason.toStdString();
    EXPECT_TRUE(comm.WriteCommData("x", 1));
    comm.StopComm();
}

} // namespace
