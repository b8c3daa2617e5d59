// SPDX-License-Identifier: GPL-3.0-or-later
// The windows as assistive technology sees them: every control named, uniquely within its
// window; the secondary windows reported as dialogs; readouts read-only; Tab in a set order.

#include "tests/ui/WindowsFixture.h"
#include "ui/TrendWindow.h"
#include "ui/UpDown.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include <map>
#include <ostream>
#include <set>

// Failure messages show the text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Throws instead of returning null, so callers can use the result directly and a widget without an
// interface fails the test under its object name. Qt keeps ownership of the interface.
QAccessibleInterface &Accessible(QWidget &widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(&widget);
    if (!interface)
        throw std::runtime_error("no accessible interface for " +
                                 widget.objectName().toStdString());
    return *interface;
}

// On Linux a combo box reports its current item as its name and leaves the rest to its label;
// the name given to it is what the label relation and the tab order carry.
QString NameOf(QWidget &widget)
{
    // A combo box that was given no name falls through to the interface, like the other widgets.
    if (qobject_cast<QComboBox *>(&widget) && !widget.accessibleName().isEmpty())
        return widget.accessibleName();
    return Accessible(widget).text(QAccessible::Name);
}

// The casts accept subclasses too, so tool buttons and push buttons both count as QAbstractButton.
// Labels and plain containers match none of them and need no name here.
bool Interactive(const QWidget &widget)
{
    return qobject_cast<const QAbstractButton *>(&widget) ||
           qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QComboBox *>(&widget) ||
           qobject_cast<const QProgressBar *>(&widget);
}

// The widgets Tab reaches in window, in order, from first.
std::vector<QString> TabOrderFrom(QWidget &window, QWidget &first)
{
    std::vector<QString> names;
    QWidget *widget = &first;
    // The focus chain is a ring that also holds widgets Tab skips, hence the filter. Widgets of
    // another window are dropped, and so are those that would stay hidden if this window were
    // shown. Whether a widget is enabled is not asked, so controls of a disabled panel are listed
    // as well. The limit of 100 names ends the walk if the chain does not lead back to first.
    do {
        if (widget->window() == &window && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->isVisibleTo(&window))
            names.push_back(NameOf(*widget));
        widget = widget->nextInFocusChain();
    } while (widget && widget != &first && names.size() < 100);
    return names;
}

class Accessibility : public WindowsTest
{
protected:
    // Pairs each window with the name that failure messages print. The trend window is not in the
    // map; its own test calls ShowTrend first and then fetches it.
    std::map<std::string, QWidget *> Windows()
    {
        return {{"Form1", &windows->Form1}, {"Querying", &windows->Querying},
                {"save", &windows->save},   {"recall", &windows->recall},
                {"Form2", &windows->Form2}, {"Messages", &windows->Messages},
                {"Form3", &windows->Form3}, {"RemoteDialog", &windows->RemoteDialog}};
    }
};

// Checks one window with EXPECT only, so a single run reports each offending control and goes on
// to the next window.
void ExpectNamedControls(const std::string &windowName, QWidget &window)
{
    std::set<QString> seen;
    int controls = 0;
    // The search is recursive, so buttons nested inside panels and spinners are checked along with
    // direct children.
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        // Qt's own overflow arrows of the menu and tool bars stay hidden in a fixed window.
        if (!Interactive(*widget) || !widget->isVisibleTo(&window))
            continue;
        // Counted so that a window in which the filter matches nothing fails below, where it would
        // otherwise pass without a single check.
        ++controls;
        const QString name = NameOf(*widget);
        EXPECT_FALSE(name.trimmed().isEmpty())
            << windowName << ": " << widget->objectName().toStdString() << " has no name";
        // insert reports false in second when the name is already there. Two controls with empty
        // names therefore fail here as well as above.
        EXPECT_TRUE(seen.insert(name).second)
            << windowName << ": the name \"" << name.toStdString() << "\" is used twice";
    }
    EXPECT_GT(controls, 0) << windowName;
}

TEST_F(Accessibility, EveryControlHasANameUniqueInItsWindow)
{
    for (const auto &[windowName, window] : Windows())
        ExpectNamedControls(windowName, *window);
}

TEST_F(Accessibility, TheTrendWindowsControlsAreNamedToo)
{
    windows->Measurements.ShowTrend();
    TTrendWindow *trend = windows->Measurements.Trend();
    // Stops the test before the pointer is used below.
    ASSERT_NE(trend, nullptr);
    ExpectNamedControls("Trend", *trend);
    EXPECT_EQ(NameOf(Named<QComboBox>(*trend, "TrendSpan")), "Time span");
}

TEST_F(Accessibility, SecondaryWindowsAreDialogsAndTheMainWindowIsNot)
{
    for (const auto &[windowName, window] : Windows()) {
        // Form1 alone is expected to be a plain window; the other entries of the map must all
        // report the dialog role.
        const QAccessible::Role expected =
            windowName == "Form1" ? QAccessible::Window : QAccessible::Dialog;
        EXPECT_EQ(Accessible(*window).role(), expected) << windowName;
        // A window is announced by the text of its title bar, so a changed title must show up in
        // the accessible name too.
        EXPECT_EQ(NameOf(*window), window->windowTitle()) << windowName;
    }
}

TEST_F(Accessibility, ReadoutsAreReadOnlyTextAndSetpointsAreEditable)
{
    const char *const readouts[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
    for (const char *name : readouts) {
        // Read-only has to be visible in the accessible state, as that is what a screen reader
        // goes by to tell a readout from a field that takes input.
        QAccessibleInterface &readout = Accessible(Main<QLineEdit>(name));
        EXPECT_TRUE(readout.state().readOnly) << name;
        // The description carries the unit, which the name leaves out: "In amperes, ..." for a
        // current. The loop checks only the start of the phrase; Edit2 below is compared in full.
        EXPECT_TRUE(readout.text(QAccessible::Description).contains(QStringLiteral("In "))) << name;
    }
    EXPECT_EQ(NameOf(Main<QLineEdit>("Edit1")), "Channel 1 measured voltage");
    EXPECT_EQ(NameOf(Main<QLineEdit>("Edit4")), "Channel 2 measured current");
    EXPECT_EQ(Accessible(Main<QLineEdit>("Edit2")).text(QAccessible::Description),
              "In amperes, as the supply last reported it");
    for (const char *name : {"Edit5", "Edit6", "Edit7", "Edit8"})
        EXPECT_FALSE(Accessible(Main<QLineEdit>(name)).state().readOnly) << name;
    EXPECT_EQ(NameOf(Main<QLineEdit>("Edit5")), "Channel 1 voltage setpoint");
    // The spinners count in the same order as the setpoint fields, voltage before current and
    // channel 1 before channel 2, so the fourth one belongs to the channel 2 current.
    EXPECT_EQ(NameOf(*Main<TUpDown>("UpDown4").UpButton()), "Increase channel 2 current");
}

TEST_F(Accessibility, TabWalksTheMainWindowInReadingOrder)
{
    // The order is the point of the test. Each setpoint is followed by its own increase and
    // decrease buttons, and the read-only readouts are stops as well, so their values can be
    // reached by keyboard. The output switch has its state in its name, so this list holds only
    // while the output is off.
    const std::vector<QString> expected = {"Link to the supply",
                                           "About",
                                           "Serial port",
                                           "Independent output mode",
                                           "Parallel output mode",
                                           "Series tracking output mode",
                                           "Channel 1 measured voltage",
                                           "Channel 1 measured current",
                                           "Channel 1 voltage setpoint",
                                           "Increase channel 1 voltage",
                                           "Decrease channel 1 voltage",
                                           "Channel 1 current setpoint",
                                           "Increase channel 1 current",
                                           "Decrease channel 1 current",
                                           "Channel 2 measured voltage",
                                           "Channel 2 measured current",
                                           "Channel 2 voltage setpoint",
                                           "Increase channel 2 voltage",
                                           "Decrease channel 2 voltage",
                                           "Channel 2 current setpoint",
                                           "Increase channel 2 current",
                                           "Decrease channel 2 current",
                                           "Output switch: OFF",
                                           "Save to a memory slot",
                                           "Recall a memory slot"};
    // The walk goes round a ring: starting from another widget would give the same names rotated,
    // and the comparison would fail.
    EXPECT_EQ(TabOrderFrom(Form1(), Main<QWidget>("ToolButton1")), expected);
}

TEST_F(Accessibility, TabWalksTheDialogsFromTheirFieldToTheirButtons)
{
    // The casts to the common base give both list entries one type, which the loop's braced list
    // needs.
    for (TSlotDialog *dialog : {static_cast<TSlotDialog *>(&windows->save),
                                static_cast<TSlotDialog *>(&windows->recall)}) {
        // Starts at the slot field, so the result also shows that the two step buttons come
        // between the field and OK.
        EXPECT_EQ(TabOrderFrom(*dialog, Named<QWidget>(*dialog, "Edit1")),
                  (std::vector<QString>{"Memory slot", "Next memory slot", "Previous memory slot",
                                        "OK", "Cancel"}))
            << dialog->objectName().toStdString();
    }
    // The port dialog has no step buttons: Tab goes from the list straight to OK and Cancel.
    EXPECT_EQ(TabOrderFrom(windows->Form3, Named<QWidget>(windows->Form3, "cbo1")),
              (std::vector<QString>{"Serial port", "OK", "Cancel"}));
}

} // namespace
