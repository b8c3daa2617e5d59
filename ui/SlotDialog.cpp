// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SlotDialog.h"

#include "control/Init.h"
#include "ui/Accessibility.h"
#include "ui/UpDown.h"
#include "ui/WindowStyle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Lays out a fixed window with a slot field, its spinner and two buttons, and wires their clicks.
// The field's text is what the window works on: an arrow click passes that text through
// StepSlotText and writes the result back, using the click's direction and not the spinner's
// position. OK runs the derived class's Button1Click, which can read the field through SlotText.
// Cancel calls close(), which ends in closeEvent, where Closed is emitted before the close is
// accepted.
TSlotDialog::TSlotDialog(const QString &objectName, const QString &caption, QWidget *parent)
    : QWidget(parent), Label1(new QLabel(tr("Memory"), this)),
      Edit1(new QLineEdit(QStringLiteral("1"), this)), UpDown1(new TUpDown(this)),
      Button1(new QPushButton(tr("OK"), this)), Button2(new QPushButton(tr("Cancel"), this))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    MakeFixedWindow(this, 282, 106, false);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(56, 22, 50, 16);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(112, 18, 65, 25);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(177, 18, 17, 25);
    UpDown1->SetRange(0, 100);
    UpDown1->SetPosition(0);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(48, 64, 75, 25);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(160, 64, 75, 25);

    ReportAsDialog(this);
    Describe(Edit1, tr("Memory slot"), tr("1 to 4"));
    Describe(UpDown1, tr("Memory slot spinner"));
    UpDown1->SetArrowNames(tr("Next memory slot"), tr("Previous memory slot"));
    setTabOrder(Edit1, UpDown1->UpButton());
    setTabOrder(UpDown1->UpButton(), UpDown1->DownButton());
    setTabOrder(UpDown1->DownButton(), Button1);
    setTabOrder(Button1, Button2);

    connect(UpDown1, &TUpDown::Clicked, this, &TSlotDialog::UpDown1Click);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &TSlotDialog::Button2Click);
}

// Returned exactly as typed; no check here limits it to a slot number, so the caller has to parse
// it.
QString TSlotDialog::SlotText() const
{
    return Edit1->text();
}

// Steps from the field's present text, so a number typed by hand is the starting point of the next
// arrow click.
void TSlotDialog::UpDown1Click(bool up)
{
    RunHandler([&] {
        Edit1->setText(QString::fromStdString(StepSlotText(Edit1->text().toStdString(), up)));
    });
}

void TSlotDialog::Button2Click()
{
    RunHandler([&] { close(); });
}

void TSlotDialog::closeEvent(QCloseEvent *event)
{
    // While the window's action runs it takes no input, the close box included; the action
    // closes it itself.
    if (!isEnabled() && event->spontaneous() && !ShuttingDown()) {
        // Only a close from the window system is spontaneous, so close() from the program's own
        // code still passes while the window is disabled. Closed is not emitted for an ignored
        // close.
        event->ignore();
        return;
    }
    emit Closed();
    event->accept();
}
