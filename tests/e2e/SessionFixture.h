// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real windows, shown as the program shows them, against psusim reached as COM1; what a
// user does with them: click, type, choose a port, link.

#include "control/Init.h"
#include "sim/Simulator.h"
#include "tests/ui/BoxAnswerer.h"
#include "tests/ui/FileChecks.h"
#include "tests/ui/WindowsFixture.h"
#include "ui/ProjectWindows.h"
#include "ui/UpDown.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class SessionFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A further psusim under the name COMn, started; stopped at tear-down.
    psusim::Simulator &StartSupply(int n);

    size_t Count(const std::string &line) const { return Count(*sim, line); }
    static size_t Count(const psusim::Simulator &supply, const std::string &line);
    bool WaitForLine(const std::string &line)
    {
        return WaitUntil([&] { return Count(line) > 0; });
    }
    std::string Text(const char *name)
    {
        return Named<QLineEdit>(windows->Form1, name).text().toStdString();
    }
    void Click(QWidget &widget) { QTest::mouseClick(&widget, Qt::LeftButton); }
    void Click(const char *name) { Click(Named<QWidget>(windows->Form1, name)); }

    // The port dialog: the item COMn chosen, then OK.
    void ChoosePort(int n);
    // The link button, confirmed at "Do you Reset?"; returns when the link has read the status.
    void LinkConfirmed();
    // Opens a slot dialog with its button, types the slot and presses OK.
    void ChooseSlot(const char *opener, QWidget &dialog, const QString &slot);

    QTemporaryDir config;
    std::unique_ptr<psusim::Simulator> sim;
    std::unique_ptr<psusim::Simulator> other;
    std::unique_ptr<TProjectWindows> windows;
};
