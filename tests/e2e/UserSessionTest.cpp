// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real windows with mouse and keys as a user would, against psusim reached as COM1:
// configure the port, link, switch on, watch, set, change mode, save, recall, exit.

#include "tests/e2e/SessionFixture.h"

#include <QComboBox>
#include <QRadioButton>

#include <algorithm>

namespace {

using UserSession = SessionFixture;

TEST_F(UserSession, ConfigureLinkMonitorSetSaveRecallExit)
{
    TForm1 &form = windows->Form1;

    // Port: COM1 → OK.
    Click("ToolButton3");
    ASSERT_TRUE(WaitUntil([&] { return windows->Form3.isVisible(); }));
    EXPECT_EQ(Named<QComboBox>(windows->Form3, "cbo1").currentText(), "COM1");
    Click(Named<QPushButton>(windows->Form3, "Button1"));
    ASSERT_TRUE(WaitUntil([&] { return !windows->Form3.isVisible(); }));
    EXPECT_TRUE(Named<QToolButton>(form, "ToolButton1").isEnabled());
    EXPECT_TRUE(form.isEnabled());

    // Link, confirmed at "Do you Reset?": the supply's setpoints arrive and stay.
    {
        BoxAnswerer ok(QMessageBox::Ok);
        Click("ToolButton1");
        ASSERT_FALSE(ok.Seen().empty());
        EXPECT_EQ(ok.Seen().front().text, "Do you Reset?");
    }
    ASSERT_TRUE(WaitUntil([&] { return Count("STATUS?") == 1 && !windows->Querying.isVisible(); }));
    EXPECT_TRUE(Named<QWidget>(form, "Panel1").isEnabled());
    EXPECT_EQ(Text("Edit5"), "12.000");
    EXPECT_EQ(Text("Edit6"), "1.000");

    // Output on: the poll fills the readouts from psusim (12 V limited to 1 A into 10 ohm).
    Click("BitBtn4");
    EXPECT_EQ(Named<QPushButton>(form, "BitBtn4").text(), "ON");
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit2") == "1.000" && Text("Edit4") != ""; }));
    EXPECT_EQ(Text("Edit1"), "10.000");
    EXPECT_EQ(Text("Edit4"), "0.500");
    EXPECT_EQ(Text("Edit5"), "12.000");
    EXPECT_EQ(Text("Edit6"), "1.000");

    // A typed voltage and a spinner step reach psusim from the poll worker.
    auto &edit5 = Named<QLineEdit>(form, "Edit5");
    edit5.setFocus();
    edit5.selectAll();
    QTest::keyClicks(&edit5, "7.5");
    QTest::keyClick(&edit5, Qt::Key_Return);
    EXPECT_EQ(Text("Edit5"), "7.500");
    ASSERT_TRUE(WaitUntil([&] { return sim->State().channels[0].millivolts == 7500; }));
    auto &upDown2 = Named<TUpDown>(form, "UpDown2");
    QTest::mouseClick(upDown2.UpButton(), Qt::LeftButton);
    EXPECT_EQ(Text("Edit6"), "1.001");
    ASSERT_TRUE(WaitUntil([&] { return sim->State().channels[0].milliamps == 1001; }));

    // Mode change with the output on: PARALL, then the output goes off.
    Click("RadioButton2");
    ASSERT_TRUE(WaitForLine("TRACK2"));
    ASSERT_TRUE(WaitUntil([&] { return !sim->State().outputOn; }));
    EXPECT_EQ(Named<QPushButton>(form, "BitBtn4").text(), "OFF");
    EXPECT_FALSE(Named<QLineEdit>(form, "Edit7").isEnabled());
    EXPECT_EQ(Text("Edit1"), "");

    // Save to slot 3, then recall it.
    ChooseSlot("BitBtn5", windows->save, "3");
    ASSERT_TRUE(WaitForLine("SAV3"));
    EXPECT_FALSE(windows->save.isVisible());
    EXPECT_TRUE(form.isEnabled());
    ChooseSlot("BitBtn6", windows->recall, "3");
    ASSERT_TRUE(WaitForLine("RCL3"));
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = sim->ReceivedLines();
        const auto rcl = std::find(lines.begin(), lines.end(), "RCL3");
        return !windows->Querying.isVisible() &&
               std::find(rcl, lines.end(), "STATUS?") != lines.end();
    }));
    // Parallel mode: channel 2 follows channel 1 in psusim.
    EXPECT_EQ(Text("Edit5"), "7.500");
    EXPECT_EQ(Text("Edit6"), "1.001");

    // Exit from the menu: the port closes, nothing more goes out.
    QAction *exit = form.findChild<QAction *>("Exit1");
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
    EXPECT_EQ(ControlState.OpCode, opIdle);
    const size_t sent = sim->ReceivedLines().size();
    QTest::qWait(700);
    EXPECT_EQ(sim->ReceivedLines().size(), sent);
}

} // namespace
