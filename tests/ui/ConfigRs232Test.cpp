// SPDX-License-Identifier: GPL-3.0-or-later
// The Config RS232 window opening real ports: a pseudo-terminal stands in for a present serial
// device and a link to a missing path for a port that is gone. The ports directory is pointed
// at a scratch tree through XDG_CONFIG_HOME.

#include "tests/ui/BoxAnswerer.h"
#include "tests/ui/WindowsFixture.h"

#include "control/Init.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The master side of a pseudo-terminal; its slave is the "serial device".
class PseudoTerminal
{
public:
    // slave_ is filled only when all the steps succeed. An empty Slave() is thus the sign of
    // failure, and SetUp checks for it.
    PseudoTerminal()
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave cannot be opened until grantpt and unlockpt have both succeeded on the master.
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            if (const char *name = ::ptsname(master_))
                slave_ = name;
        }
    }
    ~PseudoTerminal()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    // A copy would close the same descriptor a second time.
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    const QString &Slave() const { return slave_; }

    bool Write(const std::string &bytes) const
    {
        // A partial write counts as failure, so a true result means the whole text was handed to
        // the terminal.
        return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until the text holds a CR LF or the deadline passes.
    std::string ReadLine(std::chrono::milliseconds deadline) const
    {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (text.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd{master_, POLLIN, 0};
            // Waits in slices of 50 ms, so the deadline is checked regularly even when the device
            // stays silent. At the deadline the text so far is returned, which may be empty or
            // lack its CR LF.
            if (::poll(&fd, 1, 50) > 0) {
                char buffer[256];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    text.append(buffer, static_cast<size_t>(n));
            }
        }
        return text;
    }

private:
    int master_ = -1;
    QString slave_;
};

class ConfigRs232Test : public WindowsTest
{
protected:
    // The variable, the folder and both links are in place before the base SetUp runs, so whatever
    // it builds already sees the scratch tree.
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        // Kept apart from the value, because qgetenv gives an empty array both for an unset
        // variable and for one set to nothing.
        hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        ASSERT_TRUE(QDir(config_.path()).mkpath(QStringLiteral("psupanel/ports")));
        ASSERT_FALSE(pty_.Slave().isEmpty());
        // Nothing is created at this path, so the COM25 link dangles; making a symbolic link does
        // not need its target to exist.
        missing_ = config_.filePath(QStringLiteral("unplugged-adapter"));
        ASSERT_TRUE(QFile::link(pty_.Slave(), PortsEntry("COM3")));
        ASSERT_TRUE(QFile::link(missing_, PortsEntry("COM25")));
        WindowsTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first, while the variable still points at the scratch tree; the former
        // value comes back after that.
        WindowsTest::TearDown();
        if (hadConfigHome_)
            qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString PortsEntry(const char *name) const
    {
        // "COM3" becomes psupanel/ports/COM3 under the scratch folder.
        return config_.filePath(QStringLiteral("psupanel/ports/") + QLatin1String(name));
    }
    QComboBox &Ports() { return Named<QComboBox>(windows->Form3, "cbo1"); }
    void OpenDialog()
    {
        QTest::mouseClick(&Main<QToolButton>("ToolButton3"), Qt::LeftButton);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(windows->Form3.isVisible());
    }
    void ChooseAndConfirm(const char *port)
    {
        // findText gives -1 for a name that is not in the list, and the box would then have no
        // selection when OK is pressed.
        Ports().setCurrentIndex(Ports().findText(QLatin1String(port)));
        QTest::mouseClick(&Named<QPushButton>(windows->Form3, "Button1"), Qt::LeftButton);
    }

    QTemporaryDir config_;
    PseudoTerminal pty_;
    QString missing_;
    QByteArray savedConfigHome_;
    bool hadConfigHome_ = false;
};

TEST_F(ConfigRs232Test, ListsTwentyFivePortsAndSelectsComOneOnShow)
{
    OpenDialog();
    ASSERT_EQ(Ports().count(), 25);
    // The item at index i is COM(i + 1), so index 2 is COM3 and index 24 is COM25; the tests below
    // rely on that.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(Ports().itemText(i), QStringLiteral("COM%1").arg(i + 1));
    EXPECT_FALSE(Ports().isEditable());
    EXPECT_EQ(Ports().currentText(), "COM1");
    for (const auto &[name, text] : {std::pair{"Label1", "Ports"},
                                     {"Label2", "Data Bits:8 Bits"},
                                     {"Label3", "Partity Bit:None"},
                                     {"Label4", "Stop Bit:1 Bit"}})
        EXPECT_EQ(Named<QLabel>(windows->Form3, name).text(), text) << name;

    // Index 4 selects COM5. Closing and reopening must bring the selection back to COM1, not keep
    // the last choice.
    Ports().setCurrentIndex(4);
    windows->Form3.close();
    OpenDialog();
    EXPECT_EQ(Ports().currentText(), "COM1");
}

TEST_F(ConfigRs232Test, DeviceLineShowsWhereTheSelectedNameLeads)
{
    OpenDialog();
    const QLabel &device = Named<QLabel>(windows->Form3, "PortDevice");
    Ports().setCurrentIndex(2);
    // The tool tip must give the target of the link, here the pseudo-terminal's slave, and not the
    // link's own path.
    EXPECT_EQ(device.toolTip(), QString::fromUtf8("→ ") + pty_.Slave());
    Ports().setCurrentIndex(24);
    // A link whose target is missing is still shown with the path it points to.
    EXPECT_EQ(device.toolTip(), QString::fromUtf8("→ ") + missing_);
}

TEST_F(ConfigRs232Test, EveryNameOfTheListSaysWhichDeviceItOpens)
{
    OpenDialog();
    // Unlike the device line, an item's tool tip also starts with the port name. No item is
    // selected first, so the tips must be there for the whole list.
    EXPECT_EQ(Ports().itemData(2, Qt::ToolTipRole).toString(),
              QString::fromUtf8("COM3 → ") + pty_.Slave());
    EXPECT_EQ(Ports().itemData(24, Qt::ToolTipRole).toString(),
              QString::fromUtf8("COM25 → ") + missing_);
}

TEST_F(ConfigRs232Test, MissingDeviceShowsTheReasonAndKeepsTheDialogOpen)
{
    OpenDialog();
    // Has to exist before OK is pressed: the error box is modal, and the click does not return
    // until something answers it.
    BoxAnswerer answerer;
    ChooseAndConfirm("COM25");

    ASSERT_EQ(answerer.Seen().size(), 1u);
    const BoxAnswerer::Box &box = answerer.Seen()[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // The message must hold both the name the user chose and the path behind it.
    EXPECT_TRUE(box.text.contains(QLatin1String("COM25"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(missing_)) << box.text.toStdString();
    EXPECT_TRUE(windows->Form3.isVisible());
    EXPECT_FALSE(Form1().isEnabled());
    // Form1 is disabled while the dialog is open, so isEnabled would be false for the button in
    // any case. isEnabledTo leaves the form's own state out and shows that the button itself was
    // not enabled.
    EXPECT_FALSE(Main<QToolButton>("ToolButton1").isEnabledTo(&Form1()));
    EXPECT_EQ(Status(1), "Please Config RS232 COM!");
    EXPECT_FALSE(windows->Port.Comm().IsOpen());

    // Cancel still gets the user out.
    QTest::mouseClick(&Named<QPushButton>(windows->Form3, "Button2"), Qt::LeftButton);
    EXPECT_FALSE(windows->Form3.isVisible());
    EXPECT_TRUE(Form1().isEnabled());
}

TEST_F(ConfigRs232Test, PresentDeviceOpensAndEnablesTheLinkButton)
{
    OpenDialog();
    // No box is expected. If one does open, it is answered and recorded, so the test fails on the
    // check below and does not hang in the box.
    BoxAnswerer answerer;
    ChooseAndConfirm("COM3");
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_FALSE(windows->Form3.isVisible());
    EXPECT_TRUE(Form1().isEnabled());
    // Plain isEnabled is enough here, as the form is enabled again once the dialog has closed.
    EXPECT_TRUE(Main<QToolButton>("ToolButton1").isEnabled());
    EXPECT_EQ(Status(1), "Please Link...");
    EXPECT_TRUE(windows->Port.Comm().IsOpen());
    EXPECT_EQ(windows->Port.Comm().CommName, "COM3");

    // Confirming again closes the port and opens it anew.
    OpenDialog();
    // The port is still open from the first round, so this succeeds only if that one is given up
    // properly before the new opening.
    ChooseAndConfirm("COM3");
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_TRUE(windows->Port.Comm().IsOpen());
    EXPECT_FALSE(windows->Form3.isVisible());
}

TEST_F(ConfigRs232Test, FailureAfterASuccessLeavesNoPortOpen)
{
    OpenDialog();
    ChooseAndConfirm("COM3");
    ASSERT_TRUE(windows->Port.Comm().IsOpen());
    OpenDialog();
    BoxAnswerer answerer;
    ChooseAndConfirm("COM25");
    // One box comes from the failed second choice; the port opened before must not survive it, as
    // the next check shows.
    EXPECT_EQ(answerer.Seen().size(), 1u);
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
    // The link button keeps the state the earlier success gave it.
    EXPECT_TRUE(Main<QToolButton>("ToolButton1").isEnabledTo(&Form1()));
    EXPECT_FALSE(Form1().isEnabled());
    EXPECT_TRUE(windows->Form3.isVisible());
}

// Through the opened port: a spinner's command line reaches the device, and a reply from the
// device reaches the router, which fills the field the link position names.
TEST_F(ConfigRs232Test, CommandsAndRepliesTravelThroughTheOpenedPort)
{
    OpenDialog();
    ChooseAndConfirm("COM3");
    ASSERT_TRUE(windows->Port.Comm().IsOpen());
    // From here on the control code's writes go out through the opened port, where the master side
    // can read them.
    windows->Port.InstallPortWriter();
    // Panel1 is disabled until a link is made, and a disabled spinner would ignore the click.
    EnablePanel1();
    QTest::mouseClick(Main<TUpDown>("UpDown1").UpButton(), Qt::LeftButton);
    // One press adds the smallest step to a setpoint of zero: 0.000 becomes 0.001.
    EXPECT_EQ(pty_.ReadLine(std::chrono::seconds(10)), "VSET1:0.001\r\n");

    // Set by hand in place of a running link: position 1 is the channel 1 voltage setpoint, shown
    // in Edit5.
    ControlState.ReplyMode = rmLink;
    ControlState.ReplyCount = 1;
    ASSERT_TRUE(pty_.Write("12.345\n\r"));
    // The reply arrives through the event loop, so this macro keeps serving events while it waits,
    // for up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(Main<QLineEdit>("Edit5").text(), QStringLiteral("12.345"), 10000);
    // Taking the reply moved the position from 1 to 2, ready for the next field.
    EXPECT_EQ(ControlState.ReplyCount, 2);
}

TEST_F(ConfigRs232Test, LinkButtonAsksBeforeResetting)
{
    OpenDialog();
    ChooseAndConfirm("COM3");
    // Cancel is the answer under test: nothing may be written, the icon must stay at NotLinked and
    // Panel1 must stay disabled.
    BoxAnswerer answerer(QMessageBox::Cancel);
    QTest::mouseClick(&Main<QToolButton>("ToolButton1"), Qt::LeftButton);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].text, "Do you Reset?");
    EXPECT_EQ(wire.Bytes(), "");
    EXPECT_EQ(Form1().LinkImage(), LinkIcon::NotLinked);
    EXPECT_FALSE(Main<QWidget>("Panel1").isEnabled());
}

} // namespace
