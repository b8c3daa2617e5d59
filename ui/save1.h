// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Save Data" window: stores the supply's settings in the chosen memory slot.

#include "ui/SlotDialog.h"

class Tsave : public TSlotDialog
{
    Q_OBJECT
public:
    explicit Tsave(QWidget *parent = nullptr);

protected:
    void Button1Click() override;
};
