// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds every window of the program afresh for each test, as the program does at start, with
// the port writer replaced by a capture, the control state cleared and the configuration folder
// a scratch one.

#include "tests/support/ScratchConfigHome.h"
#include "tests/support/WireCapture.h"
#include "ui/ProjectWindows.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

// The named child of root; throws (failing the test) when there is none.
template <class T> T &Named(const QObject &root, const QString &name)
{
    T *child = root.findChild<T *>(name);
    if (!child)
        throw std::runtime_error("no child named " + name.toStdString());
    return *child;
}

// Types keys into a widget as real key events. Printable characters type themselves;
// '\r' is Return, '\b' Backspace, '\x16' Ctrl+V, '\x7f' Delete, '\x02' Home, '\x03' End.
void TypeKeys(QWidget &widget, const std::string &keys);

class WindowsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TForm1 &Form1() { return windows->Form1; }
    template <class T> T &Main(const QString &name) { return Named<T>(windows->Form1, name); }
    // Status panel 1..3 as the user reads it.
    std::string Status(int panel) const;
    // What a user does to open Panel1's controls, without a supply to link to.
    void EnablePanel1();

    // First, so that it outlives the windows: the model menu and the port dialog save choices.
    ScratchConfigHome configHome;
    WireCapture wire;
    std::unique_ptr<TProjectWindows> windows;
};
