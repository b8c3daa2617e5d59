// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stop rules as the rules panel lists them: each row as typed, the kinds' names in the order
// offered, and the rules the rows stand for, or every row that cannot be one and why.

#include "program/StopRule.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TRuleEntry
{
    int channel = 1; // 1 or 2
    RuleKind kind = RuleKind::CurrentAbove;
    QString value;
    QString samples = QStringLiteral("1");
    MissingReading onMissing = MissingReading::Stop;
};

// Every kind, in the order the panel offers them.
const std::vector<RuleKind> &RuleKindsOffered();
// "current above", "charge reached (Ah)", ...
QString RuleKindName(RuleKind kind);
// What a rule may do when its reading is missing, in the order offered: Stop first.
const std::vector<MissingReading> &MissingReadingsOffered();
// "Stop", "Warn".
QString MissingReadingName(MissingReading onMissing);

struct TParsedEntries
{
    std::vector<TStopRule> rules; // one per row, when every row holds a rule
    QStringList refusals;         // else "Row 2: the value "abc" is not a number", row by row
};

// A value is a number with "." as its decimal point, whatever the locale, and not negative; the
// samples a whole number, at least 1.
TParsedEntries ParseRuleEntries(const std::vector<TRuleEntry> &entries);
