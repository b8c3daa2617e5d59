// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/RemoteFixture.h"

#include "control/Init.h"
#include "tests/support/EventWait.h"
#include "ui/SettingsFile.h"

#include <QAction>
#include <QFile>
#include <QTest>

void RemoteFixture::SetUp()
{
    ASSERT_TRUE(config.isValid());
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether it
    // was set is kept apart for TearDown to restore.
    hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    // Set before the base class runs, so that whatever it creates already finds the scratch
    // folder.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    WindowsTest::SetUp();
}

void RemoteFixture::TearDown()
{
    // The reverse order of SetUp: the base class cleans up while the variable still points at the
    // scratch folder.
    WindowsTest::TearDown();
    if (hadConfigHome)
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

void RemoteFixture::OpenDialog()
{
    Main<QAction>("RemoteControl1").trigger();
    ASSERT_TRUE(eventwait::WaitUntil([&] { return windows->RemoteDialog.isVisible(); }, 15000));
}

void RemoteFixture::Click(QWidget &widget)
{
    // A check box or radio button in a layout is wider than its text, and only the indicator and
    // the text take a click: aim at the indicator, near the left edge.
    const bool indicator =
        qobject_cast<QCheckBox *>(&widget) || qobject_cast<QRadioButton *>(&widget);
    QTest::mouseClick(&widget, Qt::LeftButton, {},
                      indicator ? QPoint(6, widget.height() / 2) : widget.rect().center());
}

// The ASSERT macros leave only the function they stand in, which must return void; a failure is
// recorded, but the calling test goes on.
void RemoteFixture::ListenThroughDialog(quint16 port)
{
    OpenDialog();
    // A click toggles the box, so it is clicked only when unticked; the helper then also works
    // while already listening.
    if (!Dialog<QCheckBox>("Listen").isChecked())
        Click(Dialog<QCheckBox>("Listen"));
    Dialog<QSpinBox>("Port").setValue(port);
    Click(Dialog<QPushButton>("Button1"));
    ASSERT_FALSE(windows->RemoteDialog.isVisible())
        << Dialog<QLabel>("Failure").text().toStdString();
    ASSERT_TRUE(windows->Remote.Listening());
}

std::string RemoteFixture::RemoteStatus()
{
    const auto &label = Main<QLabel>("RemoteStatus");
    return label.isVisible() ? label.text().toStdString() : std::string();
}

bool RemoteFixture::SettingsSaved() const
{
    return QFile::exists(SettingsFilePath());
}

void RemoteFixture::Restart()
{
    // The old windows go before the state is reset, so they cannot act on the cleared
    // ControlState, and the new ones start from it.
    windows.reset();
    ControlState.Reset();
    windows = std::make_unique<TProjectWindows>();
    wire.Install();
    windows->Form1.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->Form1));
}
