// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Message1.h"

#include "control/Init.h"
#include "ui/Accessibility.h"
#include "ui/WindowStyle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

// Shows one fixed message with an OK button and hands both ways out to the control code. The
// button runs MessagesOkClick, while a close of the window runs MessagesFormClose and is then
// accepted.
TMessages::TMessages(QWidget *parent)
    : QWidget(parent), Label1(new QLabel(tr("Operation TimerOut\uFF0C"
                                            "Causes Reset Now!"),
                                         this)),
      Button1(new QPushButton(tr("OK"), this))
{
    setObjectName(QStringLiteral("Messages"));
    setWindowTitle(tr("Messages"));
    MakeFixedWindow(this, 335, 98, false);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(WindowFont(13, true));
    Label1->setAlignment(Qt::AlignCenter);
    // Centred by equal margins: 8 + 319 + 8 = 335, the window's width; the button below does the
    // same with 130 + 75 + 130.
    Label1->setGeometry(8, 18, 319, 20);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(130, 58, 75, 25);

    ReportAsDialog(this);
    Describe(Button1, tr("OK"), tr("Ends the program"));

    connect(Button1, &QPushButton::clicked, this, &TMessages::Button1Click);
}

void TMessages::Button1Click()
{
    RunHandler([] { MessagesOkClick(); });
}

void TMessages::closeEvent(QCloseEvent *event)
{
    // Runs inside the close, before the event is accepted and the window hides.
    RunHandler([] { MessagesFormClose(); });
    event->accept();
}
