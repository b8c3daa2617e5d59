// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stop rules being edited and those armed, the latched notice of a trip with its
// Acknowledge, and each channel's charge and energy counted, with a Reset each. What is listed
// is armed only by Arm: editing after it leaves the armed rules as they are, and says so.

#include "ui/RuleEntries.h"

#include <QWidget>

#include <array>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class TRuleMonitor;

class TRulesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TRulesPanel(TRuleMonitor &monitor, QWidget *parent = nullptr);

    // The rows as typed.
    std::vector<TRuleEntry> Entries() const;
    // A row of CH1, current above, no value, 1 sample, stop on missing readings; its index.
    int AddRow();
    // The current row (the view makes the row of the editor taking the focus current), else
    // the last one.
    void RemoveRow();
    // Arms what the rows say; refuses them all, arming nothing, when a row holds no rule.
    bool ArmListed();
    void Disarm();

private:
    enum Column {
        ChannelColumn,
        KindColumn,
        ValueColumn,
        UnitColumn,
        SamplesColumn,
        MissingColumn
    };

    // The row whose cell holds widget; -1 when none does.
    int RowOf(const QWidget *widget) const;
    void ShowUnit(int row);
    void ShowArmed();
    void ShowNotice();
    void ShowCounts();

    TRuleMonitor &monitor_;
    QTableWidget *table_ = nullptr;
    QPushButton *remove_ = nullptr;
    QLabel *armed_ = nullptr;
    QLabel *changed_ = nullptr;
    QLabel *refusal_ = nullptr;
    QFrame *notice_ = nullptr;
    QLabel *noticeText_ = nullptr;
    std::array<QLabel *, 2> ampereHours_{};
    std::array<QLabel *, 2> wattHours_{};
};
