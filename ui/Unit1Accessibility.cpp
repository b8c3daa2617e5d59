// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as assistive technology reads it, and the order Tab walks its controls in.

#include "ui/Unit1.h"

#include "ui/Accessibility.h"
#include "ui/UpDown.h"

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

const Quantity kVoltage{"voltage", "volts"};
const Quantity kCurrent{"current", "amperes"};

QString ChannelText(const char *pattern, int channel, const Quantity &quantity)
{
    return QString::fromLatin1(pattern).arg(channel).arg(QLatin1String(quantity.name));
}

} // namespace

void TForm1::DescribeControls()
{
    Describe(menuBar(), QStringLiteral("Menu"));
    Describe(Panel1, QStringLiteral("Front panel"));
    // The toolbar's overflow arrow, which a fixed window never shows, still appears in the tree.
    if (auto *more = ToolBar1->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button")))
        Describe(more, QStringLiteral("More tools"));

    Describe(ToolButton1, QStringLiteral("Link to the supply"),
             QStringLiteral("Reads the supply's settings and state"));
    Describe(ToolButton2, QStringLiteral("About"));
    Describe(ToolButton3, QStringLiteral("Serial port"),
             QStringLiteral("Chooses and opens the serial port"));

    const char *const modes[] = {"Independent output mode", "Parallel output mode",
                                 "Series tracking output mode"};
    for (int radio = 1; radio <= 3; ++radio)
        Describe(RadioButton[radio], QLatin1String(modes[radio - 1]));

    // Readouts Edit1..Edit4: channel 1 voltage, current, channel 2 voltage, current.
    for (int field = 1; field <= 4; ++field) {
        const int channel = field <= 2 ? 1 : 2;
        const Quantity &quantity = field % 2 == 1 ? kVoltage : kCurrent;
        QLineEdit *readout = Edit[field];
        // Nothing ever read what was typed there; the next reading replaced it.
        readout->setReadOnly(true);
        Describe(readout, ChannelText("Channel %1 measured %2", channel, quantity),
                 QStringLiteral("In %1, as the supply last reported it")
                     .arg(QLatin1String(quantity.unit)));
    }
    // Setpoints: UpDown<pair> steps Edit<pair + 4>; pairs 1, 2 are channel 1.
    for (int pair = 1; pair <= 4; ++pair) {
        const int channel = pair <= 2 ? 1 : 2;
        const Quantity &quantity = pair % 2 == 1 ? kVoltage : kCurrent;
        Describe(Edit[pair + 4], ChannelText("Channel %1 %2 setpoint", channel, quantity),
                 QStringLiteral("In %1; type a value and press Enter")
                     .arg(QLatin1String(quantity.unit)));
        Describe(UpDown[pair], ChannelText("Channel %1 %2 spinner", channel, quantity));
        UpDown[pair]->SetArrowNames(ChannelText("Increase channel %1 %2", channel, quantity),
                                    ChannelText("Decrease channel %1 %2", channel, quantity));
    }

    BitBtn4->setAccessibleDescription(
        QStringLiteral("Switches the output on or off; the caption shows its state"));
    DescribeOutputSwitch();
    Describe(BitBtn5, QStringLiteral("Save to a memory slot"));
    Describe(BitBtn6, QStringLiteral("Recall a memory slot"));

    // Described, not named: a label's name would hide the message it shows.
    const char *const panels[] = {"Connection status", "Output mode status", "Entry status"};
    for (int panel = 1; panel <= 3; ++panel)
        StatusLabel[panel]->setAccessibleDescription(QLatin1String(panels[panel - 1]));
}

void TForm1::DescribeOutputSwitch()
{
    // A screen reader reads the name, not the caption: the name carries the output's state.
    BitBtn4->setAccessibleName(QStringLiteral("Output switch: ") + BitBtn4->text());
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
