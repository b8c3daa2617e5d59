// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/recall1.h"

#include "control/Init.h"

Trecall::Trecall(QWidget *parent) : TSlotDialog(QStringLiteral("recall"), tr("Recall Data"), parent)
{
}

void Trecall::Button1Click()
{
    // After OK the window takes no further input until the recall has run: a second OK, Cancel
    // or another slot would otherwise act inside the recall's wait.
    if (!isEnabled())
        return;
    setEnabled(false);
    // The slot shown at OK; the window closes once the poll has been given time to stop.
    RunHandler([this] { RecallSlot(SlotText().toStdString(), [this] { close(); }); });
    setEnabled(true);
}
