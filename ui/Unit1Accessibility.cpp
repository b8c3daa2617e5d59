// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as assistive technology reads it, and the order Tab walks its controls in.

#include "ui/Unit1.h"

#include "ui/Accessibility.h"
#include "ui/UpDown.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include <vector>

namespace {

struct Quantity
{
    const char *name; // "voltage", "current"
    const char *unit; // "volts", "amperes"
};

const Quantity kVoltage{QT_TRANSLATE_NOOP("TForm1", "voltage"),
                        QT_TRANSLATE_NOOP("TForm1", "volts")};
const Quantity kCurrent{QT_TRANSLATE_NOOP("TForm1", "current"),
                        QT_TRANSLATE_NOOP("TForm1", "amperes")};

QString Translated(const char *text)
{
    return QCoreApplication::translate("TForm1", text);
}

QString ChannelText(const char *pattern, int channel, const Quantity &quantity)
{
    return Translated(pattern).arg(channel).arg(Translated(quantity.name));
}

} // namespace

void TForm1::DescribeControls()
{
    Describe(menuBar(), tr("Menu"));
    Describe(Panel1, tr("Front panel"));
    // The toolbar's overflow arrow, which a fixed window never shows, still appears in the tree.
    if (auto *more = ToolBar1->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button")))
        Describe(more, tr("More tools"));

    Describe(ToolButton1, tr("Link to the supply"), tr("Reads the supply's settings and state"));
    Describe(ToolButton2, tr("About"));
    Describe(ToolButton3, tr("Serial port"), tr("Chooses and opens the serial port"));

    const char *const modes[] = {QT_TRANSLATE_NOOP("TForm1", "Independent output mode"),
                                 QT_TRANSLATE_NOOP("TForm1", "Parallel output mode"),
                                 QT_TRANSLATE_NOOP("TForm1", "Series tracking output mode")};
    for (int radio = 1; radio <= 3; ++radio)
        Describe(RadioButton[radio], Translated(modes[radio - 1]));

    // Readouts Edit1..Edit4: channel 1 voltage, current, channel 2 voltage, current.
    for (int field = 1; field <= 4; ++field) {
        const int channel = field <= 2 ? 1 : 2;
        const Quantity &quantity = field % 2 == 1 ? kVoltage : kCurrent;
        QLineEdit *readout = Edit[field];
        // Nothing ever read what was typed there; the next reading replaced it.
        readout->setReadOnly(true);
        Describe(
            readout,
            ChannelText(QT_TRANSLATE_NOOP("TForm1", "Channel %1 measured %2"), channel, quantity),
            tr("In %1, as the supply last reported it").arg(Translated(quantity.unit)));
    }
    // Setpoints: UpDown<pair> steps Edit<pair + 4>; pairs 1, 2 are channel 1.
    for (int pair = 1; pair <= 4; ++pair) {
        const int channel = pair <= 2 ? 1 : 2;
        const Quantity &quantity = pair % 2 == 1 ? kVoltage : kCurrent;
        Describe(
            Edit[pair + 4],
            ChannelText(QT_TRANSLATE_NOOP("TForm1", "Channel %1 %2 setpoint"), channel, quantity),
            tr("In %1; type a value and press Enter").arg(Translated(quantity.unit)));
        Describe(UpDown[pair], ChannelText(QT_TRANSLATE_NOOP("TForm1", "Channel %1 %2 spinner"),
                                           channel, quantity));
        UpDown[pair]->SetArrowNames(
            ChannelText(QT_TRANSLATE_NOOP("TForm1", "Increase channel %1 %2"), channel, quantity),
            ChannelText(QT_TRANSLATE_NOOP("TForm1", "Decrease channel %1 %2"), channel, quantity));
    }

    BitBtn4->setAccessibleDescription(
        tr("Switches the output on or off; the caption shows its state"));
    DescribeOutputSwitch();
    Describe(BitBtn5, tr("Save to a memory slot"));
    Describe(BitBtn6, tr("Recall a memory slot"));

    // Described, not named: a label's name would hide the message it shows.
    const char *const panels[] = {QT_TRANSLATE_NOOP("TForm1", "Connection status"),
                                  QT_TRANSLATE_NOOP("TForm1", "Output mode status"),
                                  QT_TRANSLATE_NOOP("TForm1", "Entry status")};
    for (int panel = 1; panel <= 3; ++panel)
        StatusLabel[panel]->setAccessibleDescription(Translated(panels[panel - 1]));
}

void TForm1::DescribeOutputSwitch()
{
    // A screen reader reads the name, not the caption: the name carries the output's state.
    BitBtn4->setAccessibleName(tr("Output switch: ") + BitBtn4->text());
}

void TForm1::OrderTabs()
{
    // The toolbar, the mode, then each channel as it reads (measured values, then setpoints
    // with their arrows), then the output and memory buttons.
    std::vector<QWidget *> order = {ToolButton1,    ToolButton2,    ToolButton3,
                                    RadioButton[1], RadioButton[2], RadioButton[3]};
    for (int channel = 1; channel <= 2; ++channel) {
        const int first = channel == 1 ? 1 : 3;
        order.push_back(Edit[first]);
        order.push_back(Edit[first + 1]);
        for (int pair = first; pair <= first + 1; ++pair) {
            order.push_back(Edit[pair + 4]);
            order.push_back(UpDown[pair]->UpButton());
            order.push_back(UpDown[pair]->DownButton());
        }
    }
    order.insert(order.end(), {BitBtn4, BitBtn5, BitBtn6});
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}
