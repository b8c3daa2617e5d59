// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/recall1.h"

#include "control/Init.h"

Trecall::Trecall(QWidget *parent)
    : TSlotDialog(QStringLiteral("recall"), QStringLiteral("Recall Data"), parent)
{
}

void Trecall::Button1Click()
{
    RunHandler([] { RecallMemory(); });
}
