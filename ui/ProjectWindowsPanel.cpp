// SPDX-License-Identifier: GPL-3.0-or-later
// The program's SecondaryWindows: the progress and timeout windows, the slot dialogs, About and
// the boxes. The main window's own items are the main window's (it is the FrontPanel).

#include "ui/ProjectWindows.h"

#include "control/Init.h"
#include "ui/PanelText.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

// The control's texts are shown in the user's language.
QString Text(const std::string &text)
{
    return PanelText(text);
}

} // namespace

// ---- Progress and timeout windows -------------------------------------------------------------

void TProjectWindows::ShowQuerying()
{
    ShowAbove(&Querying, true);
}

void TProjectWindows::HideQuerying()
{
    Querying.hide();
}

bool TProjectWindows::QueryingVisible() const
{
    return Querying.isVisible();
}

int TProjectWindows::ProgressPosition() const
{
    return Querying.Position();
}

void TProjectWindows::SetProgressPosition(int position)
{
    Querying.SetPosition(position);
}

void TProjectWindows::SetProgressLabel(const std::string &text)
{
    Querying.SetRemaining(Text(text));
}

std::string TProjectWindows::ProgressLabel() const
{
    return Querying.Remaining().toStdString();
}

void TProjectWindows::ShowMessages()
{
    ShowAbove(&Messages, true);
    Messages.activateWindow();
}

// ---- Boxes ------------------------------------------------------------------------------------
// Owned by no window: each is application-modal while it is open.

void TProjectWindows::ShowErrorBox(const std::string &text)
{
    // A box opened while the program closes would hold the exit.
    if (ShuttingDown())
        return;
    QMessageBox box(QMessageBox::Critical, tr("Error"), Text(text), QMessageBox::Yes);
    box.exec();
}

void TProjectWindows::ShowExceptionBox(const std::string &text)
{
    if (ShuttingDown())
        return;
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), Text(text),
                    QMessageBox::Ok);
    box.exec();
}

bool TProjectWindows::ConfirmReset()
{
    if (ShuttingDown())
        return false;
    QMessageBox box(QMessageBox::Information, tr("Querying"), tr("Do you Reset?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

// ---- About ------------------------------------------------------------------------------------

void TProjectWindows::HideAboutPicture()
{
    Form2.HidePicture();
}

void TProjectWindows::SetAboutTitle(const std::string &text)
{
    Form2.SetTitle(Text(text));
}
