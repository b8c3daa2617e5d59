// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProjectWindows.h"

#include "control/Init.h"
#include "ui/WindowStyle.h"

#include <QWindow>

#include <initializer_list>

TProjectWindows::TProjectWindows() : Form3(Port)
{
    SetFrontPanel(&Form1, this);
    WireMainWindow();
    WireSecondaryWindows();
}

TProjectWindows::~TProjectWindows()
{
    // Nothing may reach a window or the port once they are going: no client either.
    Remote.Close();
    StopPollWorker();
    SetFrontPanel(nullptr, nullptr);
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
    connect(&Form1, &TForm1::RemoteDialogRequested, this,
            [this] { RunHandler([this] { ShowSecondary(&RemoteDialog, true); }); });
    connect(&Form1, &TForm1::LinkRequested, this, [this] { RunHandler([this] { Link(); }); });
    connect(&Remote, &TRemote::StatusChanged, this,
            [this] { Form1.SetRemoteStatus(Remote.StatusText()); });
    // Remote clients go before anything else: none may act on a panel that is closing.
    connect(&Form1, &TForm1::CloseAccepted, this, [this] { Remote.Close(); });
    connect(&Form1, &TForm1::Closing, this,
            [this] { RunHandler([this] { MainWindowClosing(); }); });
}

void TProjectWindows::WireSecondaryWindows()
{
    // Connected once for good rather than at each showing: a close never piles up receivers,
    // and every close enables the main window, whoever closed the window (the recall and the
    // save close their dialog themselves).
    const auto enableMain = [this] { RunHandler([this] { Form1.SetMainEnabled(true); }); };
    connect(&Form2, &TForm2::Closed, this, enableMain);
    connect(&Form3, &TForm3::Closed, this, enableMain);
    connect(&save, &TSlotDialog::Closed, this, enableMain);
    connect(&recall, &TSlotDialog::Closed, this, enableMain);
    connect(&RemoteDialog, &TRemoteDialog::Closed, this, enableMain);
}

void TProjectWindows::Link()
{
    // After a loss the link button opens the port again, then links as usual.
    Port.ReopenAfterLoss();
    LinkSupply(ConfirmReset());
}

void TProjectWindows::LinkAnswered(bool resetConfirmed)
{
    Port.ReopenAfterLoss();
    LinkSupply(resetConfirmed);
}

void TProjectWindows::MainWindowClosing()
{
    Port.Close();
    for (QWidget *window : std::initializer_list<QWidget *>{&Querying, &save, &recall, &Form2,
                                                            &Messages, &Form3, &RemoteDialog})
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

// Every window shown here says it closed by its Closed signal (WireSecondaryWindows).
void TProjectWindows::ShowSecondary(QWidget *window, bool centreOverMain)
{
    ShowAbove(window, centreOverMain);
    window->activateWindow();
    Form1.SetMainEnabled(false);
}
