// SPDX-License-Identifier: GPL-3.0-or-later
// The device goes away under the panel (psusim hangs up, as an unplugged adapter does): the
// panel says so at once, closes the port, shows no box and no countdown, and does not spin or
// hang; a supply at the same port name again is noticed, and one click on link links it.

#include "tests/e2e/SessionFixture.h"
#include "tests/support/CpuMeter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

// This process's descriptors open on path (psusim runs in this process too, and closes its own
// when it hangs up).
int DescriptorsOn(const QString &path)
{
    int count = 0;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System))
        count += fd.symLinkTarget() == path ? 1 : 0;
    return count;
}

class DeviceLoss : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        device = QString::fromStdString(sim->SlavePath());
    }

    std::string StatusPanel1() const
    {
        return Named<QLabel>(windows->Form1, "StatusPanel1").text().toStdString();
    }

    // psusim hangs up; the panel must report it as lost.
    void HangUpAndExpectTheLoss()
    {
        ASSERT_GE(DescriptorsOn(device), 1); // the port's, and psusim's own end
        sim->HangUp();
        const QString shown = lostAs.isEmpty() ? device : lostAs;
        ASSERT_TRUE(WaitUntil([&] {
            return StatusPanel1() == "Device lost: " + shown.toStdString();
        })) << StatusPanel1();
        EXPECT_FALSE(windows->Port.Comm().IsOpen());
        EXPECT_FALSE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
    }

    // For a while: no box, no countdown, no Messages, no spinning, the worker gone, and the
    // port's descriptors released.
    void ExpectQuietAfterTheLoss()
    {
        BoxAnswerer boxes;
        CpuMeter meter;
        QTest::qWait(3000);
        EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen().front().text.toStdString();
        EXPECT_FALSE(windows->Messages.isVisible());
        EXPECT_FALSE(windows->Querying.isVisible());
        EXPECT_LT(meter.BusyFraction(), 0.5);
        EXPECT_FALSE(PollWorkerAlive());
        EXPECT_EQ(ControlState.OpCode, opIdle);
        EXPECT_EQ(DescriptorsOn(device), 0) << "the port is closed and its lock released";
        EXPECT_TRUE(windows->Form1.isEnabled());
    }

    // A supply at COM1 again: the panel notices, and the link button opens and links it.
    void ExpectTheReturnAndALink()
    {
        psusim::Simulator &again = StartSupply(1);
        psusim::SupplyState state;
        state.channels[0] = {4321, 1234};
        again.SetState(state);
        const std::string back = "Device back: " + again.SlavePath();
        ASSERT_TRUE(WaitUntil([&] { return StatusPanel1() == back; })) << StatusPanel1();
        LinkConfirmed();
        EXPECT_TRUE(windows->Port.Comm().IsOpen());
        EXPECT_EQ(Count(again, "*IDN?"), 1u);
        EXPECT_TRUE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
        ASSERT_TRUE(WaitUntil([&] { return Count(again, "OUT0") == 1; }));
        EXPECT_FALSE(windows->Messages.isVisible());
    }

    QString device;
    // The path the status bar names for the device, when not the device itself.
    QString lostAs;
};

TEST_F(DeviceLoss, WhileLinked)
{
    ChoosePort(1);
    LinkConfirmed();
    HangUpAndExpectTheLoss();
    ExpectQuietAfterTheLoss();
    ExpectTheReturnAndALink();
}

// The link button before the supply is back: the port does not open, the reason is shown, no
// link starts and the loss stands, so that the link once the supply is back still opens it.
// psusim takes its link away when it hangs up. With an entry that leads nowhere the name leads
// to no device; with no entry at all it counts to the first serial device this machine has,
// which is not the one that went and must not be opened either.
class LinkBeforeTheReturn : public DeviceLoss, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LinkBeforeTheReturn, ShowsWhyAndLinksNothing)
{
    ChoosePort(1);
    LinkConfirmed();
    HangUpAndExpectTheLoss();
    if (GetParam()) {
        ASSERT_TRUE(QFile::link(config.path() + QStringLiteral("/unplugged-adapter"),
                                config.path() + QStringLiteral("/psupanel/ports/COM1")));
    }
    const size_t sent = sim->ReceivedLines().size();
    {
        // A question asked by mistake is declined, so that no link follows it.
        BoxAnswerer boxes(QMessageBox::Cancel);
        Click("ToolButton1");
        ASSERT_EQ(boxes.Seen().size(), 1u) << "the reason only, no question";
        EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(boxes.Seen()[0].text.contains(QLatin1String("COM1")))
            << boxes.Seen()[0].text.toStdString();
    }
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
    EXPECT_TRUE(ControlState.DeviceLost);
    EXPECT_EQ(StatusPanel1(), "Device lost: " + device.toStdString());
    EXPECT_FALSE(windows->Querying.isVisible());
    EXPECT_EQ(sim->ReceivedLines().size(), sent);
    ExpectTheReturnAndALink();
}

INSTANTIATE_TEST_SUITE_P(Entry, LinkBeforeTheReturn, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "LeadingNowhere" : "Absent");
});

TEST_F(DeviceLoss, WhilePolling)
{
    ChoosePort(1);
    LinkConfirmed();
    Click("BitBtn4");
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit2") != ""; }));
    HangUpAndExpectTheLoss();
    EXPECT_EQ(Text("Edit1"), "") << "a reading no longer current is not shown";
    ExpectQuietAfterTheLoss();
    ExpectTheReturnAndALink();
}

// The entry leads to the device through a link as udev makes them in /dev/serial/by-id: the
// node comes first and the link after it, in a folder that goes with its last link and is made
// again for the next one.
TEST_F(DeviceLoss, ThroughALinkUdevMakesAfterTheNode)
{
    const QString byId = config.path() + QStringLiteral("/serial/by-id");
    const QString link = byId + QStringLiteral("/usb-Bench_Supply_A1-if00-port0");
    const QString entry = config.path() + QStringLiteral("/psupanel/ports/COM1");
    ASSERT_TRUE(QDir().mkpath(byId));
    ASSERT_TRUE(QFile::remove(entry));
    ASSERT_TRUE(QFile::link(link, entry)); // made once by the user
    ASSERT_TRUE(QFile::link(device, link));
    lostAs = link;
    ChoosePort(1);
    LinkConfirmed();
    ASSERT_TRUE(windows->Port.Comm().IsOpen());
    HangUpAndExpectTheLoss();
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QDir().rmdir(byId));
    ExpectQuietAfterTheLoss();

    // The supply is back: its node first, with nothing leading to it yet.
    psusim::SimulatorOptions options;
    other = std::make_unique<psusim::Simulator>(options);
    std::string error;
    ASSERT_TRUE(other->Start(&error)) << error;
    psusim::SupplyState state;
    state.channels[0] = {4321, 1234};
    other->SetState(state);
    QTest::qWait(300);
    EXPECT_EQ(StatusPanel1(), "Device lost: " + link.toStdString());
    // Then the folder, and the link in it.
    ASSERT_TRUE(QDir().mkpath(byId));
    QTest::qWait(300);
    ASSERT_TRUE(QFile::link(QString::fromStdString(other->SlavePath()), link));
    const std::string back = "Device back: " + link.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return StatusPanel1() == back; })) << StatusPanel1();
    LinkConfirmed();
    EXPECT_TRUE(windows->Port.Comm().IsOpen());
    EXPECT_EQ(Count(*other, "*IDN?"), 1u);
    EXPECT_TRUE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return Count(*other, "OUT0") == 1; }));
}

TEST_F(DeviceLoss, DuringALink)
{
    ChoosePort(1);
    // The link is under way when the supply goes: its progress window closes, nothing follows.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Count("VSET2?") > 0 && !sim->HungUp())
            sim->HangUp();
    });
    watch.start(1);
    {
        BoxAnswerer ok(QMessageBox::Ok);
        Click("ToolButton1");
        ASSERT_EQ(ok.Seen().size(), 1u) << "only the question, no box";
    }
    watch.stop();
    ASSERT_TRUE(WaitUntil([&] { return StatusPanel1() == "Device lost: " + device.toStdString(); }))
        << StatusPanel1() << " / " << device.toStdString();
    ExpectQuietAfterTheLoss();
    EXPECT_EQ(Count("STATUS?"), 0u);
    ExpectTheReturnAndALink();
}

TEST_F(DeviceLoss, DuringARecall)
{
    ChoosePort(1);
    LinkConfirmed();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Count("RCL2") > 0 && !sim->HungUp())
            sim->HangUp();
    });
    watch.start(1);
    ChooseSlot("BitBtn6", windows->recall, "2");
    ASSERT_TRUE(WaitUntil([&] { return StatusPanel1() == "Device lost: " + device.toStdString(); }))
        << StatusPanel1() << " / " << device.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !windows->Querying.isVisible(); }));
    watch.stop();
    ExpectQuietAfterTheLoss();
    ExpectTheReturnAndALink();
}

TEST_F(DeviceLoss, WhileTheLinkQuestionIsOpen)
{
    ChoosePort(1);
    // The supply goes while "Do you Reset?" waits for an answer; then the user says OK.
    bool answered = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || answered)
            return;
        if (!sim->HungUp())
            sim->HangUp();
        if (StatusPanel1().rfind("Device lost: ", 0) == 0) {
            answered = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    watch.start(5);
    Click("ToolButton1");
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    watch.stop();
    ExpectQuietAfterTheLoss();
    EXPECT_TRUE(sim->ReceivedLines().empty());
    ExpectTheReturnAndALink();
}

} // namespace
