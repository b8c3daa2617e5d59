// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Ramp…": which setpoint to ramp, from what to what, in how many steps or by what step, and
// how long each is held. OK is taken only when every field holds a number; the window makes the
// rows.

#include "program/Ramp.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TRampDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TRampDialog(QWidget *parent = nullptr);

    // The ramp the fields describe; empty, or why not ("From "x" is not a number").
    std::string Read(Ramp &ramp) const;

    void accept() override;

private:
    QComboBox *channel_ = nullptr;
    QComboBox *quantity_ = nullptr;
    QLineEdit *from_ = nullptr;
    QLineEdit *to_ = nullptr;
    QRadioButton *byRows_ = nullptr;
    QSpinBox *rows_ = nullptr;
    QRadioButton *bySize_ = nullptr;
    QLineEdit *size_ = nullptr;
    QLineEdit *dwell_ = nullptr;
    QLabel *problem_ = nullptr;
};

// Asks for a ramp and returns at once; chosen gets it once the user has pressed OK, and is not
// called on Cancel.
using RampChosen = std::function<void(const Ramp &ramp)>;
using RampChooser = std::function<void(QWidget *parent, RampChosen chosen)>;
// The dialog, window-modal to parent, opened without a nested event loop.
void AskRamp(QWidget *parent, RampChosen chosen);
