// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Unit3.h"

#include "control/Init.h"
#include "serial/PortResolver.h"
#include "ui/Accessibility.h"
#include "ui/PanelChoice.h"
#include "ui/SupplyPort.h"
#include "ui/WindowStyle.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kPortCount = 25;

QLabel *FixedLabel(const QString &text, const char *name, const QRect &geometry, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

} // namespace

TForm3::TForm3(SupplyPort &port, QWidget *parent)
    : QWidget(parent), port_(port),
      Label1(FixedLabel(tr("Ports"), "Label1", QRect(16, 18, 40, 16), this)),
      cbo1(new QComboBox(this)),
      PortDevice(FixedLabel(QString(), "PortDevice", QRect(64, 42, 138, 16), this)),
      Label2(FixedLabel(tr("Data Bits:8 Bits"), "Label2", QRect(16, 70, 180, 16), this)),
      Label3(FixedLabel(tr("Partity Bit:None"), "Label3", QRect(16, 94, 180, 16), this)),
      Label4(FixedLabel(tr("Stop Bit:1 Bit"), "Label4", QRect(16, 118, 180, 16), this)),
      Button1(new QPushButton(tr("OK"), this)), Button2(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(tr("Config RS232"));
    MakeFixedWindow(this, 210, 193, true);
    CentreOnDesktop(this);

    cbo1->setObjectName(QStringLiteral("cbo1"));
    cbo1->setEditable(false);
    for (int n = 1; n <= kPortCount; ++n)
        cbo1->addItem(QStringLiteral("COM%1").arg(n));
    cbo1->setGeometry(64, 14, 130, 22);
    PortDevice->setFont(WindowFont(10));
    PortDevice->setForegroundRole(QPalette::PlaceholderText);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(20, 152, 75, 25);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(115, 152, 75, 25);

    ReportAsDialog(this);
    Label1->setBuddy(cbo1);
    Describe(cbo1, tr("Serial port"), tr("The port name to open"));
    // A label's name would hide its text, the device path, from a screen reader.
    PortDevice->setAccessibleDescription(tr("The device the chosen port name opens"));
    Describe(Button1, tr("OK"), tr("Opens the chosen port"));

    connect(cbo1, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { ShowResolution(); }); });
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
}

void TForm3::ShowResolution()
{
    const QString text =
        QString::fromStdString(serial::DescribeCommName(cbo1->currentText().toStdString()));
    PortDevice->setToolTip(text);
    PortDevice->setText(
        PortDevice->fontMetrics().elidedText(text, Qt::ElideMiddle, PortDevice->width()));
}

void TForm3::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void TForm3::FormShow()
{
    cbo1->setCurrentIndex(std::max(0, cbo1->findText(offered_)));
    // Devices come and go between showings; the index may not have changed.
    ShowResolution();
    ListDevices();
}

void TForm3::ListDevices()
{
    // Each name of the list says, on hovering, which device it opens and, for a USB adapter,
    // which one (maker, model, serial number), so that two adapters can be told apart.
    for (int i = 0; i < cbo1->count(); ++i) {
        const std::string name = cbo1->itemText(i).toStdString();
        cbo1->setItemData(i, QString::fromStdString(name + " " + serial::DescribeCommName(name)),
                          Qt::ToolTipRole);
    }
}

QStringList TForm3::PortNames() const
{
    QStringList names;
    for (int i = 0; i < cbo1->count(); ++i)
        names << cbo1->itemText(i);
    return names;
}

void TForm3::OpenPort(const QString &name)
{
    // A poll running on the port being replaced would carry on into the next device.
    StopPolling();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    port_.Open(name);
    FrontPanel &panel = Panel();
    panel.SetLinkButtonEnabled(true);
    panel.SetStatusText(StatusPanel::Panel1, QT_TRANSLATE_NOOP("PanelText", "Please Link..."));
}

void TForm3::Button1Click()
{
    RunHandler([this] {
        // Throws when the port does not open: the dialog stays as it is.
        const QString name = cbo1->currentText();
        OpenPort(name);
        // Only a port that opened is offered again, here and at the next start.
        offered_ = name;
        SavePanelPort(name);
        close();
    });
}

void TForm3::Button2Click()
{
    RunHandler([this] { close(); });
}

void TForm3::closeEvent(QCloseEvent *event)
{
    emit Closed();
    event->accept();
}
