// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Querying1.h"

#include "control/Init.h"
#include "ui/Accessibility.h"
#include "ui/WindowStyle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

// Builds a fixed 282 by 106 window whose label and bar others drive through the getters and
// setters, and passes the user's two ways of stopping on to the control code. Cancel and closing
// the window run separate control functions, each inside RunHandler. The window keeps no progress
// state of its own: the bar and Label2 hold the values that are read back.
TQuerying::TQuerying(QWidget *parent)
    : QWidget(parent), Label1(new QLabel(tr("Now querying initial values,please wait..."), this)),
      Label2(new QLabel(tr("Remaining 60 seconds!"), this)),
      Button1(new QPushButton(tr("Cancel"), this)), ProgressBar1(new QProgressBar(this))
{
    setObjectName(QStringLiteral("Querying"));
    setWindowTitle(tr("Querying"));
    MakeFixedWindow(this, 282, 106, false);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 14, 250, 16);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(24, 44, 150, 16);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(184, 38, 75, 25);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The top is 106 - 17 = 89, which sets the bar flush with the bottom edge; a change of window
    // height must be made here too.
    ProgressBar1->setGeometry(0, 106 - 17, 282, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    ReportAsDialog(this);
    Describe(ProgressBar1, tr("Query progress"));
    Describe(Button1, tr("Cancel"), tr("Stops sending the queries"));

    connect(Button1, &QPushButton::clicked, this, &TQuerying::Button1Click);
}

int TQuerying::Position() const
{
    return ProgressBar1->value();
}

// With the range 0 to 100, 130 shows as 100 and -5 as 0.
void TQuerying::SetPosition(int position)
{
    // QProgressBar ignores values outside its range instead of clamping them.
    ProgressBar1->setValue(std::clamp(position, ProgressBar1->minimum(), ProgressBar1->maximum()));
}

QString TQuerying::Remaining() const
{
    return Label2->text();
}

void TQuerying::SetRemaining(const QString &text)
{
    Label2->setText(text);
}

// The window does not hide itself here; that is left to the control code.
void TQuerying::Button1Click()
{
    RunHandler([] { QueryingCancelClick(); });
}

// Reached by a real close only: hide() sends no close event, so hiding the window from code does
// not run QueryingFormClose.
void TQuerying::closeEvent(QCloseEvent *event)
{
    RunHandler([] { QueryingFormClose(); });
    event->accept();
}
