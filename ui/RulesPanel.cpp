// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RulesPanel.h"

#include "program/RuleMonitor.h"
#include "ui/Accessibility.h"
#include "ui/PanelText.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Lets the user edit stop rules in a table, arms them through the monitor and shows the monitor's
// state. The cell widgets are the sole store of the edited rows: Entries reads them,
// ParseRuleEntries checks them, and ArmListed passes the result to the monitor. The way back is by
// signals, each leading to a Show method that reads the monitor afresh, so the panel keeps no copy
// of the armed rules, the notice or the counters. Edits in a row also run ShowArmed, to compare
// what is listed with what is armed.
QPushButton *Button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Three decimals and "." in every locale: 1.5 with "Ah" gives "1.500 Ah".
QString Count(double value, const char *unit)
{
    return QString::number(value, 'f', 3) + QLatin1Char(' ') + QLatin1String(unit);
}

} // namespace

TRulesPanel::TRulesPanel(TRuleMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor)
{
    setObjectName(QStringLiteral("RulesPanel"));

    // The six columns and their headers follow the order of the Column enum, which addresses the
    // cells everywhere else.
    table_ = new QTableWidget(0, 6, this);
    table_->setObjectName(QStringLiteral("RulesTable"));
    table_->setHorizontalHeaderLabels({tr("Channel"), tr("Rule"), tr("Value"), tr("Unit"),
                                       tr("for N samples in a row"), tr("On missing readings")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keeps the view from opening an editor on the Unit item; the widgets set in the other cells
    // take input regardless.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Room for the header and three rows, even while the table is empty.
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                             3 * table_->verticalHeader()->defaultSectionSize());
    Describe(table_, tr("Stop rules being edited"));

    auto *add = Button(tr("Add"), "RulesAdd", this);
    remove_ = Button(tr("Remove"), "RulesRemove", this);
    auto *arm = Button(tr("Arm"), "RulesArm", this);
    auto *disarm = Button(tr("Disarm"), "RulesDisarm", this);
    Describe(add, tr("Add a rule"));
    Describe(remove_, tr("Remove the rule"));
    Describe(arm, tr("Arm the rules listed"));
    Describe(disarm, tr("Disarm every rule"));
    armed_ = new QLabel(this);
    armed_->setObjectName(QStringLiteral("RulesArmed"));
    changed_ = new QLabel(tr("changed, not armed"), this);
    changed_->setObjectName(QStringLiteral("RulesChanged"));
    refusal_ = new QLabel(this);
    refusal_->setObjectName(QStringLiteral("RulesRefusal"));
    refusal_->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove_);
    buttons->addSpacing(16);
    buttons->addWidget(arm);
    buttons->addWidget(disarm);
    buttons->addWidget(armed_);
    buttons->addWidget(changed_);
    buttons->addStretch(1);

    // The notice stays in sight until acknowledged.
    notice_ = new QFrame(this);
    notice_->setObjectName(QStringLiteral("RulesNotice"));
    // The selector limits the style to the frame of that object name; without it the label and
    // button inside would get the border too.
    notice_->setStyleSheet(
        QStringLiteral("#RulesNotice { background: #fff0c0; border: 2px solid #c00000; }"));
    noticeText_ = new QLabel(notice_);
    noticeText_->setObjectName(QStringLiteral("RulesNoticeText"));
    QFont bold = noticeText_->font();
    bold.setBold(true);
    noticeText_->setFont(bold);
    noticeText_->setWordWrap(true);
    auto *acknowledge = Button(tr("Acknowledge"), "RulesAcknowledge", notice_);
    Describe(acknowledge, tr("Acknowledge the stop"));
    auto *noticeLayout = new QHBoxLayout(notice_);
    noticeLayout->addWidget(noticeText_, 1);
    noticeLayout->addWidget(acknowledge);

    auto *counts = new QGridLayout;
    // Channels count from 1, the label arrays and grid rows from 0.
    for (int channel = 1; channel <= 2; ++channel) {
        const int k = channel - 1;
        ampereHours_[k] = new QLabel(this);
        ampereHours_[k]->setObjectName(QStringLiteral("RulesCh%1Ah").arg(channel));
        wattHours_[k] = new QLabel(this);
        wattHours_[k]->setObjectName(QStringLiteral("RulesCh%1Wh").arg(channel));
        auto *reset = new QPushButton(tr("Reset"), this);
        reset->setObjectName(QStringLiteral("RulesResetCh%1").arg(channel));
        Describe(reset, tr("Reset the CH%1 counters").arg(channel));
        counts->addWidget(new QLabel(QStringLiteral("CH%1").arg(channel), this), k, 0);
        counts->addWidget(ampereHours_[k], k, 1);
        counts->addWidget(wattHours_[k], k, 2);
        counts->addWidget(reset, k, 3);
        // channel is captured by value because the loop variable is gone by the time the button is
        // clicked.
        connect(reset, &QPushButton::clicked, this,
                [this, channel] { monitor_.ResetCounters(channel); });
    }
    // The empty fifth column takes the spare width, keeping the counts and their Reset buttons
    // together on the left.
    counts->setColumnStretch(4, 1);

    auto *about = new QLabel(tr("Rules act on the poll cycle's samples, about one "
                                "every 2.9 s. They end a test; the supply's current "
                                "limit stays the protection of the circuit."),
                             this);
    about->setObjectName(QStringLiteral("RulesAbout"));
    about->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    layout->addWidget(refusal_);
    layout->addLayout(counts);
    layout->addWidget(about);

    connect(add, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveRow(); });
    connect(arm, &QPushButton::clicked, this, [this] { ArmListed(); });
    connect(disarm, &QPushButton::clicked, this, [this] { Disarm(); });
    connect(acknowledge, &QPushButton::clicked, &monitor_, &TRuleMonitor::Acknowledge);
    // The monitor's signals carry its changes back; ArmListed and Disarm do not refresh the armed
    // label themselves but rely on ArmedChanged.
    connect(&monitor_, &TRuleMonitor::ArmedChanged, this, [this] { ShowArmed(); });
    connect(&monitor_, &TRuleMonitor::Tripped, this, [this] { ShowNotice(); });
    connect(&monitor_, &TRuleMonitor::Warned, this, [this] { ShowNotice(); });
    connect(&monitor_, &TRuleMonitor::Acknowledged, this, [this] { ShowNotice(); });
    connect(&monitor_, &TRuleMonitor::CountersChanged, this, [this] { ShowCounts(); });

    // Signals tell only of later changes, so the first state is drawn by hand; rules may be armed
    // already when the panel is made. ShowArmed also disables Remove here, as no row exists yet.
    refusal_->hide();
    ShowArmed();
    ShowNotice();
    ShowCounts();
}

// The casts rely on AddRow having put exactly these widget types in these columns; each row must
// be complete before this runs.
std::vector<TRuleEntry> TRulesPanel::Entries() const
{
    std::vector<TRuleEntry> entries;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto *channel = static_cast<QComboBox *>(table_->cellWidget(row, ChannelColumn));
        const auto *kind = static_cast<QComboBox *>(table_->cellWidget(row, KindColumn));
        const auto *value = static_cast<QLineEdit *>(table_->cellWidget(row, ValueColumn));
        const auto *samples = static_cast<QLineEdit *>(table_->cellWidget(row, SamplesColumn));
        const auto *missing = static_cast<QComboBox *>(table_->cellWidget(row, MissingColumn));
        TRuleEntry entry;
        // Index 0 is CH1, so the channel is the index plus one.
        entry.channel = channel->currentIndex() + 1;
        // AddRow fills the box from the same list in the same order, so the index leads back to
        // the kind. A box filled from empty selects its first item, so the index is not -1.
        entry.kind = RuleKindsOffered()[static_cast<size_t>(kind->currentIndex())];
        entry.value = value->text();
        entry.samples = samples->text();
        entry.onMissing = MissingReadingsOffered()[static_cast<size_t>(missing->currentIndex())];
        entries.push_back(entry);
    }
    return entries;
}

int TRulesPanel::AddRow()
{
    // The row stays incomplete until its last cell is set. Nothing may call ShowArmed before then,
    // since with rules armed it reads every row through Entries and would meet null cells; hence
    // the connections come after the cells.
    const int row = table_->rowCount();
    table_->insertRow(row);
    auto *channel = new QComboBox;
    channel->addItems({QStringLiteral("CH1"), QStringLiteral("CH2")});
    Describe(channel, tr("Channel"));
    auto *kind = new QComboBox;
    for (RuleKind k : RuleKindsOffered())
        kind->addItem(RuleKindName(k));
    Describe(kind, tr("Rule"));
    auto *value = new QLineEdit;
    Describe(value, tr("Value"));
    auto *samples = new QLineEdit(QStringLiteral("1"));
    Describe(samples, tr("Samples in a row"));
    // A reading missing for longer than the rule's samples stops, unless the user chose a
    // warning.
    auto *missing = new QComboBox;
    for (MissingReading m : MissingReadingsOffered())
        missing->addItem(MissingReadingName(m));
    Describe(missing, tr("On missing readings"));
    // The table takes ownership of the widgets, which were made without a parent.
    table_->setCellWidget(row, ChannelColumn, channel);
    table_->setCellWidget(row, KindColumn, kind);
    table_->setCellWidget(row, ValueColumn, value);
    // The unit is a plain item, not a widget, and ShowUnit writes to it without a null check, so
    // it must exist first.
    table_->setItem(row, UnitColumn, new QTableWidgetItem);
    table_->setCellWidget(row, SamplesColumn, samples);
    table_->setCellWidget(row, MissingColumn, missing);
    connect(channel, &QComboBox::currentIndexChanged, this, [this] { ShowArmed(); });
    // Captures the box, not the row number, because removing a row moves those below it up: after
    // row 0 goes, the box made in row 1 sits in row 0.
    connect(kind, &QComboBox::currentIndexChanged, this, [this, kind] {
        ShowUnit(RowOf(kind));
        ShowArmed();
    });
    connect(value, &QLineEdit::textChanged, this, [this] { ShowArmed(); });
    connect(samples, &QLineEdit::textChanged, this, [this] { ShowArmed(); });
    connect(missing, &QComboBox::currentIndexChanged, this, [this] { ShowArmed(); });
    ShowUnit(row);
    ShowArmed();
    return row;
}

void TRulesPanel::RemoveRow()
{
    const int current = table_->currentRow();
    // With no current row, the last one is taken; in an empty table that is 0 - 1 = -1, which the
    // next test turns into a no-op.
    const int row = current >= 0 ? current : table_->rowCount() - 1;
    if (row < 0)
        return;
    table_->removeRow(row);
    ShowArmed();
}

bool TRulesPanel::ArmListed()
{
    // Reads the rows at the moment of the click. Either refusal returns before the monitor is
    // touched, so rules armed earlier stay armed.
    const TParsedEntries parsed = ParseRuleEntries(Entries());
    if (!parsed.refusals.isEmpty()) {
        refusal_->setText(tr("Not armed: ") + parsed.refusals.join(QStringLiteral("; ")));
        refusal_->show();
        return false;
    }
    // Refused rows also leave rules empty, so refusals are tested first; reaching this point with
    // no rules means that the table has no rows.
    if (parsed.rules.empty()) {
        refusal_->setText(tr("Not armed: no rule listed"));
        refusal_->show();
        return false;
    }
    refusal_->hide();
    monitor_.Arm(parsed.rules);
    return true;
}

// The rows stay listed, so they can be armed again. The refusal text is cleared here and on a
// successful Arm, not by editing.
void TRulesPanel::Disarm()
{
    refusal_->hide();
    monitor_.DisarmAll();
}

// Compares widget addresses cell by cell, so the answer holds for the table as it is now.
int TRulesPanel::RowOf(const QWidget *widget) const
{
    for (int row = 0; row < table_->rowCount(); ++row)
        for (int column = 0; column < table_->columnCount(); ++column)
            if (table_->cellWidget(row, column) == widget)
                return row;
    return -1;
}

void TRulesPanel::ShowUnit(int row)
{
    // RowOf gives -1 for a widget no longer in the table.
    if (row < 0)
        return;
    const auto *kind = static_cast<QComboBox *>(table_->cellWidget(row, KindColumn));
    table_->item(row, UnitColumn)
        ->setText(
            QLatin1String(RuleUnit(RuleKindsOffered()[static_cast<size_t>(kind->currentIndex())])));
}

void TRulesPanel::ShowArmed()
{
    const std::vector<TStopRule> &armed = monitor_.Armed();
    // Done before the early return, since Remove depends on the rows listed, not on the rules
    // armed.
    remove_->setEnabled(table_->rowCount() > 0);
    if (armed.empty()) {
        armed_->setText(tr("No rule armed"));
        armed_->setToolTip(QString());
        // With nothing armed, there is nothing for the rows to differ from.
        changed_->hide();
        return;
    }
    armed_->setText(
        tr("Armed: %1 %2").arg(armed.size()).arg(armed.size() == 1 ? tr("rule") : tr("rules")));
    // One line of the tooltip per armed rule; only the Warn choice is spelled out, so a rule
    // without that remark stops on missing readings.
    QStringList texts;
    for (const TStopRule &rule : armed)
        texts << PanelText(RuleText(rule)) + tr(", %1 in a row").arg(rule.samples) +
                     (rule.onMissing == MissingReading::Warn ? tr(", warns on missing readings")
                                                             : QString());
    armed_->setToolTip(texts.join(QLatin1Char('\n')));
    // A single refused row empties listed.rules, which then differs from the armed rules, not
    // empty at this point. With a limit of 2.5 armed, typing "2.5x" shows the mark, and going back
    // to "2.5" or "2.50" hides it, as both parse to the same number.
    const TParsedEntries listed = ParseRuleEntries(Entries());
    changed_->setVisible(listed.rules != armed);
}

// Serves trips, warnings and acknowledgements alike: the monitor's text alone decides, and an
// empty one hides the frame.
void TRulesPanel::ShowNotice()
{
    const std::string text = monitor_.NoticeText();
    noticeText_->setText(PanelText(text));
    notice_->setVisible(!text.empty());
}

// Redraws both channels whichever one changed.
void TRulesPanel::ShowCounts()
{
    for (int channel = 1; channel <= 2; ++channel) {
        const TChargeCounter &counter = monitor_.Counters().Of(channel);
        ampereHours_[channel - 1]->setText(Count(counter.AmpereHours(), "Ah"));
        wattHours_[channel - 1]->setText(Count(counter.WattHours(), "Wh"));
    }
}
