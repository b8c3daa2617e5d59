// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Recall Data" window: recalls the chosen memory slot and reads the supply back.

#include "ui/SlotDialog.h"

class Trecall : public TSlotDialog
{
    Q_OBJECT
public:
    explicit Trecall(QWidget *parent = nullptr);

protected:
    void Button1Click() override;
};
