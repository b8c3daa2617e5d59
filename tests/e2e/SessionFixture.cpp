// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/SessionFixture.h"

#include "tests/support/SupplyRig.h"

#include <QComboBox>

#include <algorithm>
#include <filesystem>

// Gives a test a running psusim with the real windows over it, and plays the user's clicks on
// them. The temporary folder becomes the configuration home and also takes the COMn links of both
// supplies, so ChoosePort followed by LinkConfirmed can reach either one. A failed ASSERT in a
// helper here ends that helper, not the test that called it.
void SessionFixture::SetUp()
{
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    psusim::SimulatorOptions options;
    options.linkPath = (config.path() + "/psupanel/ports/COM1").toStdString();
    sim = std::make_unique<psusim::Simulator>(options);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    sim->SetState(SupplyRig::ConstantCurrentState());
    // Shared across tests in one process, so nothing the previous test left may carry over.
    ControlState.Reset();
    windows = std::make_unique<TProjectWindows>();
    windows->Form1.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->Form1));
}

void SessionFixture::TearDown()
{
    // The windows go first, while the supplies behind their port still run.
    windows.reset();
    sim->Stop();
    if (other)
        other->Stop();
}

psusim::Simulator &SessionFixture::StartSupply(int n)
{
    psusim::SimulatorOptions options;
    options.linkPath =
        (config.path() + QStringLiteral("/psupanel/ports/COM%1").arg(n)).toStdString();
    // A supply that hung up leaves its link behind.
    std::error_code ignored;
    std::filesystem::remove(options.linkPath, ignored);
    if (other)
        other->Stop();
    // Destroys the further supply of an earlier call, so the reference that call returned is dead
    // from here.
    other = std::make_unique<psusim::Simulator>(options);
    std::string error;
    // ASSERT needs a void function; this one returns a reference, so it throws.
    if (!other->Start(&error))
        throw std::runtime_error("psusim did not start: " + error);
    return *other;
}

size_t SessionFixture::Count(const psusim::Simulator &supply, const std::string &line)
{
    const auto lines = supply.ReceivedLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

void SessionFixture::ChoosePort(int n)
{
    Click("ToolButton3");
    ASSERT_TRUE(WaitUntil([&] { return windows->Form3.isVisible(); }));
    // Items count from 0: COM2 is index 1.
    Named<QComboBox>(windows->Form3, "cbo1").setCurrentIndex(n - 1);
    Click(Named<QPushButton>(windows->Form3, "Button1"));
    ASSERT_TRUE(WaitUntil([&] { return !windows->Form3.isVisible(); }));
}

void SessionFixture::LinkConfirmed()
{
    // Summed over both supplies, as either may be on the chosen port; earlier links leave queries
    // behind, so only a higher total shows the new one.
    const auto statusBefore = Count("STATUS?") + (other ? Count(*other, "STATUS?") : 0);
    {
        BoxAnswerer ok(QMessageBox::Ok);
        Click("ToolButton1");
        ASSERT_FALSE(ok.Seen().empty());
    }
    ASSERT_TRUE(WaitUntil([&] {
        const auto status = Count("STATUS?") + (other ? Count(*other, "STATUS?") : 0);
        return status > statusBefore && !windows->Querying.isVisible();
    }));
}

void SessionFixture::ChooseSlot(const char *opener, QWidget &dialog, const QString &slot)
{
    Click(opener);
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    auto &field = Named<QLineEdit>(dialog, "Edit1");
    field.selectAll();
    QTest::keyClicks(&field, slot);
    Click(Named<QPushButton>(dialog, "Button1"));
}
