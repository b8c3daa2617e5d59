// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/About.h"

#include "control/Init.h"
#include "ui/Accessibility.h"
#include "ui/ToolbarImages.h"
#include "ui/WindowStyle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Builds a small fixed-size window of an icon, four centred lines and an OK button, all children
// of the window, which therefore deletes them. OK only calls close(), so the button and the
// window's own close control both pass through closeEvent, where Closed is emitted.
QLabel *CentredLabel(const QString &text, const char *name, int top, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    // Equal margins centre the line in the window: 8 + 335 + 8 = 351, the width the constructor
    // asks for.
    label->setGeometry(8, top, 335, 17);
    return label;
}

} // namespace

// Label1 starts empty and shows nothing until SetTitle is called.
TForm2::TForm2(QWidget *parent)
    : QWidget(parent), Image1(new QLabel(this)),
      Label1(CentredLabel(QString(), "Label1", 24, this)),
      Label2(CentredLabel(tr("Control panel for dual-channel bench supplies"), "Label2", 50, this)),
      Label3(CentredLabel(QStringLiteral("URL"), "Label3", 76, this)),
      Label4(CentredLabel(QStringLiteral("Version:10.04.00.03"), "Label4", 102, this)),
      Button1(new QPushButton(tr("OK"), this))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("About"));
    MakeFixedWindow(this, 351, 175, false);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ApplicationPixmap(32));
    Image1->setGeometry(8, 8, 32, 32);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Centred the same way: 138 + 75 + 138 = 351.
    Button1->setGeometry(138, 136, 75, 25);

    ReportAsDialog(this);
    Describe(Image1, tr("Program icon"));

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::HidePicture()
{
    Image1->hide();
}

void TForm2::SetTitle(const QString &text)
{
    Label1->setText(text);
}

void TForm2::Button1Click()
{
    RunHandler([&] { close(); });
}

void TForm2::closeEvent(QCloseEvent *event)
{
    emit Closed();
    event->accept();
}
