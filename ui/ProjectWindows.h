// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every window of the program and the port they share, created at start in the order the
// program needs (the port, the main window, the port dialog last) and destroyed in reverse at
// the end. The main window is the supply control's FrontPanel itself; this is its
// SecondaryWindows (progress, timeout, About, boxes), and the switchboard that
// shows a secondary window above the main one, the main one disabled until that window closes.

#include "control/SecondaryWindows.h"
#include "ui/About.h"
#include "ui/Measurements.h"
#include "ui/Message1.h"
#include "ui/Programs.h"
#include "ui/Querying1.h"
#include "ui/Remote.h"
#include "ui/RemoteDialog.h"
#include "ui/SupplyPort.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/recall1.h"
#include "ui/save1.h"

#include <QObject>

class TProjectWindows : public QObject, public SecondaryWindows
{
    Q_OBJECT
public:
    TProjectWindows();
    // Closes the remote socket, stops the poll worker and withdraws the panel before any window
    // or the port goes.
    ~TProjectWindows() override;

    // SecondaryWindows (ProjectWindowsPanel.cpp).
    void ShowQuerying() override;
    void HideQuerying() override;
    bool QueryingVisible() const override;
    int ProgressPosition() const override;
    void SetProgressPosition(int position) override;
    void SetProgressLabel(const std::string &text) override;
    std::string ProgressLabel() const override;
    void ShowMessages() override;
    void ShowErrorBox(const std::string &text) override;
    void ShowExceptionBox(const std::string &text) override;
    bool ConfirmReset() override;
    void HideAboutPicture() override;
    void SetAboutTitle(const std::string &text) override;

    // The link button's work with "Do you Reset?" answered already, as --link answers it.
    void LinkAnswered(bool resetConfirmed);

    // The port first: every window may reach it, and it outlives them all.
    SupplyPort Port;
    TForm1 Form1;
    TQuerying Querying;
    Tsave save;
    Trecall recall;
    TForm2 Form2;
    TMessages Messages;
    TForm3 Form3;
    // Not a window: it makes the trend window when first asked.
    TMeasurements Measurements{Form1};
    // Not a window: the step programs' runner, and their window when first asked.
    TPrograms Programs{Form1, Measurements};
    // Not a window: remote clients' socket and their commands, behind the program and the rules.
    TRemote Remote{Programs, Measurements};
    TRemoteDialog RemoteDialog{Remote};

private:
    // The main window's requests.
    void WireMainWindow();
    // A secondary window that closes, any way, enables the main window again.
    void WireSecondaryWindows();
    void Link();
    void MainWindowClosing();
    // Shows a window above the main one, centred over it when it was hidden and asked to be.
    void ShowAbove(QWidget *window, bool centreOverMain);
    // Shows a secondary window above the main one and disables the main one until it closes.
    void ShowSecondary(QWidget *window, bool centreOverMain);
};
