// SPDX-License-Identifier: GPL-3.0-or-later
// The program's FrontPanel: the main window's own items are its own methods; the progress and
// timeout windows, the slot dialogs, About and the boxes are done here, across windows.

#include "ui/ProjectWindows.h"

#include "control/Init.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

// ---- The main window --------------------------------------------------------------------------

std::string TProjectWindows::FieldText(Field field) const
{
    return Form1.FieldText(field);
}

void TProjectWindows::SetFieldText(Field field, const std::string &text)
{
    Form1.SetFieldText(field, text);
}

bool TProjectWindows::FieldEdited(Field field) const
{
    return Form1.FieldEdited(field);
}

void TProjectWindows::SetFieldStale(Field field, bool stale, int ageSeconds)
{
    Form1.SetFieldStale(field, stale, ageSeconds);
}

void TProjectWindows::SetOutputCaption(const std::string &caption)
{
    Form1.SetOutputCaption(caption);
}

bool TProjectWindows::IsRadioChecked(int radio) const
{
    return Form1.IsRadioChecked(radio);
}

void TProjectWindows::CheckRadio(int radio)
{
    Form1.CheckRadio(radio);
}

void TProjectWindows::SetSetpointEnabled(int pair, bool enabled)
{
    Form1.SetSetpointEnabled(pair, enabled);
}

void TProjectWindows::SetStatusText(int panel, const std::string &text)
{
    Form1.SetStatusText(panel, text);
}

std::string TProjectWindows::StatusText(int panel) const
{
    return Form1.StatusText(panel);
}

void TProjectWindows::SetMainEnabled(bool enabled)
{
    Form1.SetMainEnabled(enabled);
}

void TProjectWindows::SetPanel1Enabled(bool enabled)
{
    Form1.SetPanel1Enabled(enabled);
}

void TProjectWindows::SetLinkButtonEnabled(bool enabled)
{
    Form1.SetLinkButtonEnabled(enabled);
}

void TProjectWindows::SetLinkImage(int image)
{
    Form1.SetLinkImage(image);
}

void TProjectWindows::CloseMainWindow()
{
    Form1.CloseMainWindow();
}

void TProjectWindows::SetModelCaption(int model, const std::string &caption)
{
    Form1.SetModelCaption(model, caption);
}

void TProjectWindows::SetWindowCaption(const std::string &caption)
{
    Form1.SetWindowCaption(caption);
}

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
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), Text(text), QMessageBox::Yes);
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
    QMessageBox box(QMessageBox::Information, QStringLiteral("Querying"),
                    QStringLiteral("Do you Reset?"), QMessageBox::Ok | QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

// ---- Slot dialogs and About -------------------------------------------------------------------

void TProjectWindows::CloseSaveDialog()
{
    save.close();
}

std::string TProjectWindows::SaveSlotText() const
{
    return save.SlotText().toStdString();
}

void TProjectWindows::CloseRecallDialog()
{
    recall.close();
}

std::string TProjectWindows::RecallSlotText() const
{
    return recall.SlotText().toStdString();
}

void TProjectWindows::HideAboutPicture()
{
    Form2.HidePicture();
}

void TProjectWindows::SetAboutTitle(const std::string &text)
{
    Form2.SetTitle(Text(text));
}
