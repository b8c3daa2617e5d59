// SPDX-License-Identifier: GPL-3.0-or-later
// The rules panel, offscreen, over a rule monitor of its own: rows filled in as a user does
// become the armed rules of each kind with their units and samples; a row that holds no rule is
// refused with its number and reason and nothing is armed; Disarm; editing after Arm says
// "changed, not armed" and leaves the armed rules as they are; Remove. What a rule does on
// missing readings is chosen per row, Stop unless the user picks Warn.

#include "ui/RulesPanel.h"
#include "program/RuleMonitor.h"
#include "tests/ui/WindowsFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A row as the user fills it in: the texts chosen and typed.
struct Entry
{
    const char *channel;
    const char *kind;
    const char *value;
    // Text like the value, so that a case can type "2.5" or "-2" where a whole number from 1 up
    // belongs.
    const char *samples;
};

// Works the panel through its widgets: Add() appends a row and fills it in, Click() presses a
// button by name, and the outcome is read from the labels and from the monitor.
class RulesPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.show();
        // The labels' isVisible() is false as long as the panel itself is not shown, so Shown()
        // would prove nothing without this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    QTableWidget &Table() { return Named<QTableWidget>(panel, "RulesTable"); }
    void Click(const char *name)
    {
        QTest::mouseClick(&Named<QPushButton>(panel, name), Qt::LeftButton);
    }
    QString Text(const char *label) { return Named<QLabel>(panel, label).text(); }
    bool Shown(const char *label) { return Named<QLabel>(panel, label).isVisible(); }
    // The editor in a cell: combo boxes for channel (0), kind (1) and missing readings (5), line
    // edits for value (2) and samples (4). Column 3, the unit, is a plain item and has none. It
    // throws on a wrong type, as a function returning a reference cannot use ASSERT_*.
    template <class T> T &Cell(int row, int column)
    {
        T *cell = qobject_cast<T *>(Table().cellWidget(row, column));
        if (!cell)
            throw std::runtime_error("no editor in that cell");
        return *cell;
    }
    static void Choose(QComboBox &box, const char *text)
    {
        const int index = box.findText(QString::fromUtf8(text));
        // findText gives -1 for a text that is not in the list. The assertion leaves only this
        // helper; the test itself goes on, already marked as failed.
        ASSERT_GE(index, 0) << text;
        box.setCurrentIndex(index);
    }
    // Replaces what the field holds by typing.
    static void Type(QLineEdit &edit, const char *text)
    {
        edit.selectAll();
        // Deleting is a step of its own so that an empty text works too: typing nothing over a
        // selection would leave the old value.
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, QString::fromUtf8(text));
    }
    // Skips the unit, which follows from the kind, and the choice on missing readings, which stays
    // at its default, Stop.
    void Fill(int row, const Entry &entry)
    {
        Choose(Cell<QComboBox>(row, 0), entry.channel);
        Choose(Cell<QComboBox>(row, 1), entry.kind);
        Type(Cell<QLineEdit>(row, 2), entry.value);
        Type(Cell<QLineEdit>(row, 4), entry.samples);
    }
    void Add(const Entry &entry)
    {
        Click("RulesAdd");
        // A new row goes to the end of the table, so the last row is the one to fill in.
        Fill(Table().rowCount() - 1, entry);
    }

    // Declared before the panel, which is built with a reference to it, and so also destroyed
    // after it.
    TRuleMonitor monitor;
    TRulesPanel panel{monitor};
};

TEST_F(RulesPanel, AtFirstNothingIsListedOrArmedAndTheRulesLimitsAreSaid)
{
    EXPECT_EQ(Table().rowCount(), 0);
    // Nothing has been clicked yet, so this is the state the panel builds for itself.
    EXPECT_EQ(Text("RulesArmed"), "No rule armed");
    EXPECT_FALSE(Shown("RulesChanged"));
    EXPECT_FALSE(Shown("RulesRefusal"));
    EXPECT_FALSE(Named<QWidget>(panel, "RulesNotice").isVisible());
    EXPECT_FALSE(Named<QPushButton>(panel, "RulesRemove").isEnabled());
    EXPECT_EQ(Text("RulesAbout"),
              "Rules act on the poll cycle's samples, about one every 2.9 s. They end a test; the "
              "supply's current limit stays the protection of the circuit.");
    Click("RulesAdd");
    ASSERT_EQ(Table().rowCount(), 1);
    QStringList kinds;
    // The order is checked as well as the words, and the first kind is the one a new row starts
    // with, hence the unit "A" below.
    for (int k = 0; k < Cell<QComboBox>(0, 1).count(); ++k)
        kinds << Cell<QComboBox>(0, 1).itemText(k);
    EXPECT_EQ(kinds, (QStringList{"current above", "current below", "voltage above",
                                  "voltage below", "power above", "charge reached (Ah)",
                                  "energy reached (Wh)", "time on (s)"}));
    EXPECT_EQ(Cell<QComboBox>(0, 0).currentText(), "CH1");
    // A new row has a sample count but no value, so it cannot be armed until the user types a
    // limit.
    EXPECT_EQ(Cell<QLineEdit>(0, 2).text(), "");
    EXPECT_EQ(Cell<QLineEdit>(0, 4).text(), "1");
    EXPECT_EQ(Table().item(0, 3)->text(), "A");
    EXPECT_EQ(Table().horizontalHeaderItem(4)->text(), "for N samples in a row");
    EXPECT_EQ(Table().horizontalHeaderItem(5)->text(), "On missing readings");
    QComboBox &missing = Cell<QComboBox>(0, 5);
    EXPECT_EQ(missing.currentText(), "Stop");
    ASSERT_EQ(missing.count(), 2);
    EXPECT_EQ(missing.itemText(1), "Warn");
}

TEST_F(RulesPanel, TheChoiceOnMissingReadingsIsArmedWithEachRule)
{
    Add({"CH1", "current above", "1", "3"});
    Add({"CH2", "voltage below", "3.3", "2"});
    // Only the second row is changed, so the first shows that the default is Stop and that the
    // choice belongs to a row, not to the whole list.
    Choose(Cell<QComboBox>(1, 5), "Warn");
    Click("RulesArm");
    TStopRule warns{2, RuleKind::VoltageBelow, 3.3, 2};
    warns.onMissing = MissingReading::Warn;
    const std::vector<TStopRule> armed{{1, RuleKind::CurrentAbove, 1.0, 3}, warns};
    ASSERT_EQ(monitor.Armed(), armed);
    // The tooltip speaks of missing readings only for a rule that warns; one that stops is listed
    // without it.
    EXPECT_EQ(Named<QLabel>(panel, "RulesArmed").toolTip(),
              "CH1 current above 1.000 A, 3 in a row\n"
              "CH2 voltage below 3.300 V, 2 in a row, warns on missing readings");
}

TEST_F(RulesPanel, EachKindIsArmedWithItsChannelLimitAndSamples)
{
    // Some of the values test how numbers are read: " 3.3 " has blanks around it, "1e1" is 10, and
    // a limit of 0 is accepted, since only negative ones are refused.
    const struct
    {
        Entry entry;
        const char *unit;
        TStopRule rule;
    } rows[] = {
        {{"CH1", "current above", "2", "1"}, "A", {1, RuleKind::CurrentAbove, 2.0, 1}},
        {{"CH2", "current below", "0.1", "3"}, "A", {2, RuleKind::CurrentBelow, 0.1, 3}},
        {{"CH1", "voltage above", "12.5", "2"}, "V", {1, RuleKind::VoltageAbove, 12.5, 2}},
        {{"CH2", "voltage below", " 3.3 ", "1"}, "V", {2, RuleKind::VoltageBelow, 3.3, 1}},
        {{"CH1", "power above", "5", "10"}, "W", {1, RuleKind::PowerAbove, 5.0, 10}},
        {{"CH2", "charge reached (Ah)", "1.5", "1"}, "Ah", {2, RuleKind::ChargeReached, 1.5, 1}},
        {{"CH1", "energy reached (Wh)", "1e1", "1"}, "Wh", {1, RuleKind::EnergyReached, 10, 1}},
        {{"CH2", "time on (s)", "0", "1"}, "s", {2, RuleKind::TimeOn, 0, 1}},
    };
    std::vector<TStopRule> expected;
    for (const auto &row : rows) {
        Add(row.entry);
        expected.push_back(row.rule);
    }
    // The unit is set by the kind alone; no test types it.
    for (int k = 0; k < Table().rowCount(); ++k)
        EXPECT_EQ(Table().item(k, 3)->text(), rows[k].unit) << rows[k].entry.kind;
    // Listed, not yet armed.
    EXPECT_TRUE(monitor.Armed().empty());
    EXPECT_EQ(Text("RulesArmed"), "No rule armed");
    // Made after the rows are added, so it counts only what Arm does: eight rules are armed
    // together and give one signal, not eight.
    QSignalSpy armedChanged(&monitor, &TRuleMonitor::ArmedChanged);
    Click("RulesArm");
    EXPECT_EQ(armedChanged.count(), 1);
    EXPECT_EQ(monitor.Armed(), expected);
    EXPECT_EQ(Text("RulesArmed"), "Armed: 8 rules");
    EXPECT_FALSE(Shown("RulesChanged"));
    EXPECT_FALSE(Shown("RulesRefusal"));
    // Only the first line and the beginning of the second are compared, enough to show the order
    // and the separate lines.
    EXPECT_TRUE(Named<QLabel>(panel, "RulesArmed")
                    .toolTip()
                    .startsWith("CH1 current above 2.000 A, 1 in a row\nCH2 current below"));
}

struct RefusalCase
{
    const char *name;
    std::vector<Entry> rows;
    // The whole message. Every problem is listed, separated by "; ", and one row can have several:
    // a value of "-1" with "0" samples gives two entries for row 3.
    const char *refusal;
};

class RulesPanelRefusal : public RulesPanel, public ::testing::WithParamInterface<RefusalCase>
{
};

// A row with nothing wrong. Put before a bad one, it shows that the row number is counted and that
// good rows are not armed without the rest.
const Entry kGood{"CH1", "current above", "1.5", "2"};

// clang-format off
const RefusalCase kRefusalCases[] = {
    {"notANumber", {kGood, {"CH2", "voltage below", "abc", "1"}},
     "Not armed: Row 2: the value \"abc\" is not a number"},
    {"aCommaIsNoDecimalPoint", {{"CH1", "current below", "1,5", "1"}},
     "Not armed: Row 1: the value \"1,5\" is not a number"},
    {"infinityIsNoLimit", {{"CH1", "time on (s)", "inf", "1"}},
     "Not armed: Row 1: the value \"inf\" is not a number"},
    {"noValue", {kGood, kGood, {"CH1", "power above", "", "1"}}, "Not armed: Row 3: no value"},
    {"negative", {{"CH2", "charge reached (Ah)", "-0.5", "1"}},
     "Not armed: Row 1: the value -0.5 is negative"},
    {"noSample", {{"CH1", "current above", "1", "0"}},
     "Not armed: Row 1: the samples must be at least 1, not 0"},
    {"negativeSamples", {{"CH1", "current above", "1", "-2"}},
     "Not armed: Row 1: the samples must be at least 1, not -2"},
    {"partOfASample", {{"CH1", "current above", "1", "2.5"}},
     "Not armed: Row 1: the samples \"2.5\" are not a whole number"},
    {"everyBadRowIsSaid", {{"CH1", "current above", "x", "1"}, kGood, {"CH2", "current above", "-1", "0"}},
     "Not armed: Row 1: the value \"x\" is not a number; Row 3: the value -1 is negative; "
     "Row 3: the samples must be at least 1, not 0"},
    {"nothingListed", {}, "Not armed: no rule listed"},
};
// clang-format on

TEST_P(RulesPanelRefusal, NothingIsArmedAndTheRowAndReasonAreSaid)
{
    for (const Entry &entry : GetParam().rows)
        Add(entry);
    // The spy is there to show that a refused Arm is not announced either, as listeners would take
    // the signal for a change.
    QSignalSpy armedChanged(&monitor, &TRuleMonitor::ArmedChanged);
    Click("RulesArm");
    // Arming is all or nothing: in the cases with good rows, those are not armed either.
    EXPECT_TRUE(monitor.Armed().empty());
    EXPECT_EQ(armedChanged.count(), 0);
    EXPECT_EQ(Text("RulesArmed"), "No rule armed");
    EXPECT_TRUE(Shown("RulesRefusal"));
    EXPECT_EQ(Text("RulesRefusal"), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(Entries, RulesPanelRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A refused Arm leaves what was armed before armed, the list differing from it; Disarm, or an
// Arm that takes, ends the refusal.
TEST_F(RulesPanel, ARefusedArmKeepsTheRulesArmedBefore)
{
    Add(kGood);
    Click("RulesArm");
    const std::vector<TStopRule> armed{{1, RuleKind::CurrentAbove, 1.5, 2}};
    ASSERT_EQ(monitor.Armed(), armed);
    // The list now has a row more than what is armed, and that row cannot be armed.
    Add({"CH2", "current below", "oops", "1"});
    Click("RulesArm");
    EXPECT_EQ(monitor.Armed(), armed);
    EXPECT_EQ(Text("RulesArmed"), "Armed: 1 rule");
    // The refusal and the notice of a change are separate labels, and here both apply.
    EXPECT_TRUE(Shown("RulesChanged"));
    EXPECT_EQ(Text("RulesRefusal"), "Not armed: Row 2: the value \"oops\" is not a number");
    // With the row put right the same button takes both rules, and that ends the refusal.
    Type(Cell<QLineEdit>(1, 2), "0.2");
    Click("RulesArm");
    EXPECT_FALSE(Shown("RulesRefusal"));
    EXPECT_EQ(monitor.Armed().size(), 2u);
    // Brings on a second refusal, this time for Disarm to end.
    Type(Cell<QLineEdit>(1, 2), "");
    Click("RulesArm");
    EXPECT_TRUE(Shown("RulesRefusal"));
    Click("RulesDisarm");
    EXPECT_FALSE(Shown("RulesRefusal"));
    EXPECT_TRUE(monitor.Armed().empty());
}

TEST_F(RulesPanel, EditingAfterArmChangesNothingArmedUntilArmAgain)
{
    Add({"CH1", "current above", "1.5", "2"});
    Add({"CH2", "voltage below", "3.3", "1"});
    Click("RulesArm");
    const std::vector<TStopRule> armed{{1, RuleKind::CurrentAbove, 1.5, 2},
                                       {2, RuleKind::VoltageBelow, 3.3, 1}};
    ASSERT_EQ(monitor.Armed(), armed);
    EXPECT_EQ(Text("RulesArmed"), "Armed: 2 rules");
    EXPECT_FALSE(Shown("RulesChanged"));

    // Each edit of the list: armed as before, and said to differ; undone: no longer said.
    const struct
    {
        const char *name;
        // Each undo must put the list back exactly as it was armed, because the next edit starts
        // from there and the notice must be gone in between.
        std::function<void()> edit, undo;
    } edits[] = {
        {"value", [&] { Type(Cell<QLineEdit>(0, 2), "1.6"); },
         [&] { Type(Cell<QLineEdit>(0, 2), "1.5"); }},
        {"samples", [&] { Type(Cell<QLineEdit>(1, 4), "4"); },
         [&] { Type(Cell<QLineEdit>(1, 4), "1"); }},
        {"channel", [&] { Choose(Cell<QComboBox>(0, 0), "CH2"); },
         [&] { Choose(Cell<QComboBox>(0, 0), "CH1"); }},
        {"kind", [&] { Choose(Cell<QComboBox>(1, 1), "voltage above"); },
         [&] { Choose(Cell<QComboBox>(1, 1), "voltage below"); }},
        {"on missing readings", [&] { Choose(Cell<QComboBox>(0, 5), "Warn"); },
         [&] { Choose(Cell<QComboBox>(0, 5), "Stop"); }},
        {"a bad value", [&] { Type(Cell<QLineEdit>(0, 2), "-"); },
         [&] { Type(Cell<QLineEdit>(0, 2), "1.5"); }},
        {"a row added", [&] { Click("RulesAdd"); },
         [&] {
             // With no current cell Remove takes the last row, which is the one just added. With
             // another row current it would remove a rule that is armed.
             Table().setCurrentIndex(QModelIndex());
             Click("RulesRemove");
         }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        e.edit();
        // The list is compared with the armed rules, not just marked as touched, so typing the old
        // value again ends the notice. A value such as "-", which makes no rule, counts as a
        // difference.
        EXPECT_TRUE(Shown("RulesChanged"));
        EXPECT_EQ(Text("RulesChanged"), "changed, not armed");
        EXPECT_EQ(monitor.Armed(), armed);
        EXPECT_EQ(Text("RulesArmed"), "Armed: 2 rules");
        e.undo();
        EXPECT_FALSE(Shown("RulesChanged"));
    }

    Type(Cell<QLineEdit>(0, 2), "1.75");
    EXPECT_TRUE(Shown("RulesChanged"));
    Click("RulesArm");
    EXPECT_FALSE(Shown("RulesChanged"));
    // The edit reaches the monitor only now: the limit goes from 1.5 to 1.75 with this second Arm.
    EXPECT_EQ(monitor.Armed()[0].limit, 1.75);

    Click("RulesDisarm");
    EXPECT_TRUE(monitor.Armed().empty());
    EXPECT_EQ(Text("RulesArmed"), "No rule armed");
    // Nothing armed: nothing to differ from.
    Type(Cell<QLineEdit>(0, 2), "2");
    EXPECT_FALSE(Shown("RulesChanged"));
    // Disarm empties the monitor, not the list, so the user can arm the same rows again.
    EXPECT_EQ(Table().rowCount(), 2);
}

// Another part of the program arming or disarming the monitor is shown too.
TEST_F(RulesPanel, ShowsWhatTheMonitorHasArmedWhoeverArmedIt)
{
    // Goes past the panel straight to the monitor. The panel is not told by the test, so its
    // labels are right only if it follows the monitor's own changes.
    monitor.Arm({{2, RuleKind::TimeOn, 60, 1}});
    EXPECT_EQ(Text("RulesArmed"), "Armed: 1 rule");
    EXPECT_EQ(Named<QLabel>(panel, "RulesArmed").toolTip(), "CH2 time on reached 60 s, 1 in a row");
    // The list, empty, is not what is armed.
    EXPECT_TRUE(Shown("RulesChanged"));
    monitor.DisarmAll();
    EXPECT_EQ(Text("RulesArmed"), "No rule armed");
    // With nothing armed and nothing listed the two agree again.
    EXPECT_FALSE(Shown("RulesChanged"));
}

TEST_F(RulesPanel, RemoveTakesTheRowBeingEditedElseTheLast)
{
    // Different values make it possible to see which row was removed.
    for (const char *value : {"1", "2", "3", "4"})
        Add({"CH1", "current above", value, "1"});
    const auto values = [&] {
        QStringList texts;
        for (int row = 0; row < Table().rowCount(); ++row)
            texts << Cell<QLineEdit>(row, 2).text();
        return texts;
    };
    panel.activateWindow();
    // A field gets the keyboard focus only in the active window, and the focus is what marks the
    // row being edited.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // Clicks into the second row, the one with value "2", in its samples field: any editor of a
    // row marks it, not only the value's.
    QTest::mouseClick(&Cell<QLineEdit>(1, 4), Qt::LeftButton);
    ASSERT_TRUE(Cell<QLineEdit>(1, 4).hasFocus());
    Click("RulesRemove");
    EXPECT_EQ(values(), (QStringList{"1", "3", "4"}));
    // Clears the selection and the current cell, so no row counts as being edited and the last
    // one, "4", goes.
    Table().clearSelection();
    Table().setCurrentIndex(QModelIndex());
    Click("RulesRemove");
    EXPECT_EQ(values(), (QStringList{"1", "3"}));
    Click("RulesRemove");
    Click("RulesRemove");
    EXPECT_EQ(Table().rowCount(), 0);
    // With the last row gone there is nothing to remove, so the button is disabled as it was at
    // the start.
    EXPECT_FALSE(Named<QPushButton>(panel, "RulesRemove").isEnabled());
}

} // namespace
