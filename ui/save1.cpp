// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/save1.h"

#include "control/Init.h"

// A click closes the dialog before saving to the chosen slot.
Tsave::Tsave(QWidget *parent) : TSlotDialog(QStringLiteral("save"), tr("Save Data"), parent) {}

void Tsave::Button1Click()
{
    RunHandler([this] {
        // Read before close(), while the dialog is still up.
        const std::string slot = SlotText().toStdString();
        close();
        SaveToSlot(slot);
    });
}
