// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProjectWindows.h"

#include "control/Init.h"
#include "ui/WindowStyle.h"

#include <QWindow>

#include <initializer_list>

TProjectWindows::TProjectWindows() : Form3(Port)
{
    SetFrontPanel(this);
    WireMainWindow();
}

TProjectWindows::~TProjectWindows()
{
    // Nothing may reach a window or the port once they are going.
    StopPollWorker();
    SetFrontPanel(nullptr);
}

void TProjectWindows::WireMainWindow()
{
    // Each request is handled inside the main window's handler that asked for it, in order.
    connect(&Form1, &TForm1::AboutRequested, this,
            [this] { RunHandler([this] { ShowSecondary(&Form2, true); }); });
    connect(&Form1, &TForm1::PortDialogRequested, this,
            [this] { RunHandler([this] { ShowSecondary(&Form3, false); }); });
    connect(&Form1, &TForm1::SaveDialogRequested, this,
            [this] { RunHandler([this] { ShowSecondary(&save, true); }); });
    connect(&Form1, &TForm1::RecallDialogRequested, this,
            [this] { RunHandler([this] { ShowSecondary(&recall, true); }); });
    connect(&Form1, &TForm1::LinkRequested, this, [this] { RunHandler([this] { Link(); }); });
    connect(&Form1, &TForm1::Closing, this,
            [this] { RunHandler([this] { MainWindowClosing(); }); });
}

void TProjectWindows::Link()
{
    // After a loss the link button opens the port again, then links as usual.
    Port.ReopenAfterLoss();
    LinkSupply(ConfirmReset());
}

void TProjectWindows::MainWindowClosing()
{
    Port.Close();
    for (QWidget *window :
         std::initializer_list<QWidget *>{&Querying, &save, &recall, &Form2, &Messages, &Form3})
        window->hide();
}

void TProjectWindows::ShowAbove(QWidget *window, bool centreOverMain)
{
    if (centreOverMain && !window->isVisible())
        CentreOver(window, &Form1);
    // The secondary windows are top-level windows of their own, not children of the main one,
    // so that disabling it leaves them enabled; the transient link keeps them above it.
    window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(Form1.windowHandle());
    window->show();
    window->raise();
}

void TProjectWindows::ShowSecondary(QWidget *window, bool centreOverMain)
{
    ShowAbove(window, centreOverMain);
    window->activateWindow();
    Form1.SetMainEnabled(false);
}
