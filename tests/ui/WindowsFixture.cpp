// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/WindowsFixture.h"

#include "control/Init.h"

#include <QLabel>
#include <QTest>

// Puts the program's real windows under test: SetUp builds and shows them on a cleared control
// state, tests act through TypeKeys and EnablePanel1 and read the result with Status, and TearDown
// undoes the setup. TypeKeys sends one click per character, in the order given.
void TypeKeys(QWidget &widget, const std::string &keys)
{
    for (const char c : keys) {
        switch (c) {
        case '\r': QTest::keyClick(&widget, Qt::Key_Return); break;
        case '\b': QTest::keyClick(&widget, Qt::Key_Backspace); break;
        case '\x16': QTest::keyClick(&widget, Qt::Key_V, Qt::ControlModifier); break;
        case '\x7f': QTest::keyClick(&widget, Qt::Key_Delete); break;
        case '\x02': QTest::keyClick(&widget, Qt::Key_Home); break;
        case '\x03': QTest::keyClick(&widget, Qt::Key_End); break;
        default: QTest::keyClick(&widget, c); break;
        }
    }
}

void WindowsTest::SetUp()
{
    ControlState.Reset();
    windows = std::make_unique<TProjectWindows>();
    wire.Install();
    windows->Form1.show();
    // On a timeout the test fails here and its body is skipped, but TearDown still runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->Form1));
}

void WindowsTest::TearDown()
{
    // Stopped while the windows still exist; the writer and the state are cleared only once they
    // are gone.
    StopPollWorker();
    windows.reset();
    SetPortWriter(nullptr);
    ControlState.Reset();
}

std::string WindowsTest::Status(int panel) const
{
    return Named<QLabel>(windows->Form1, QStringLiteral("StatusPanel%1").arg(panel))
        .text()
        .toStdString();
}

void WindowsTest::EnablePanel1()
{
    // As a link leaves it: the panel's controls act on the supply.
    ControlState.Linked = true;
    windows->Form1.SetPanel1Enabled(true);
}
