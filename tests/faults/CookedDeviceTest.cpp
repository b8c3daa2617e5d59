// SPDX-License-Identifier: GPL-3.0-or-later
// A device that another program left in cooked mode (canonical input, echo) with garbage
// queued in its input: the panel's open makes it raw and throws the queued bytes away, so the
// first reply of the link is the first chunk routed and the link reads the supply correctly.

#include "tests/faults/FaultFixture.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

class CookedDevice : public FaultFixture
{
};

// Pending input bytes of the tty behind fd; complete lines only while it is canonical.
int Queued(int fd)
{
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

TEST_F(CookedDevice, OpenMakesTheLineRawAndDiscardsWhatWasQueued)
{
    StartSupply();
    const std::string slave = rig->sim.SlavePath();
    const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios cooked{};
    ASSERT_EQ(tcgetattr(fd, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    cooked.c_iflag |= ICRNL;
    cooked.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &cooked), 0);
    // A number and a status among the garbage would be routed as replies if they stayed.
    const std::string garbage = "garbage\r\n\x01\x02junk 12.345\r\n7.777\r\nTRK:1,1 OUT=1\r\n";
    rig->sim.InjectBytes(garbage);
    // All of it waits in complete lines (CR became NL); its echo has gone back out whole.
    ASSERT_TRUE(
        SupplyRig::WaitUntil([&] { return Queued(fd) == static_cast<int>(garbage.size()); }, 5000))
        << Queued(fd) << " bytes queued";
    close(fd);

    OpenPort();
    termios now{};
    const int probe = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    ASSERT_EQ(tcgetattr(probe, &now), 0);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(Queued(probe), 0);
    close(probe);

    SupplyForLink(false);
    // The echo of the garbage may reach psusim as lines of its own after this point, on a
    // loaded machine even after the link began: the link's lines are those from its first query.
    const size_t before = Lines().size();
    Link();
    const auto linkLines = [&] {
        std::vector<std::string> lines = LinesFrom(before);
        lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "*IDN?"));
        return lines;
    };
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return linkLines().size() >= 11; }, 5000));
    EXPECT_EQ(linkLines(), Joined(kLinkQueries, {"OUT0"}));
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().bytes, "PSUSIM,DUAL-30V,V1.0\n\r") << ChunkLog();
    EXPECT_EQ(panel.WritesTo(Field::Edit5), std::vector<std::string>{"12.345"});
    EXPECT_EQ(panel.WritesTo(Field::Edit7), std::vector<std::string>{"6.000"});
    EXPECT_EQ(panel.WritesTo(Field::Edit6), std::vector<std::string>{"1.500"});
    EXPECT_EQ(panel.WritesTo(Field::Edit8), std::vector<std::string>{"0.250"});
    EXPECT_EQ(panel.checkedRadio, 1);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_FALSE(panel.queryingVisible);
}

} // namespace
