// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RuleEntries.h"

#include <QCoreApplication>

#include <cmath>

// Names the choices the rules panel offers and turns its typed rows into stop rules. Each offered
// list is a static built on first use, and its order matters beyond display: the panel fills its
// combo boxes from it and reads a choice back by index. Parsing trims and checks the texts row by
// row, collects the reason for each refusal, and hands out either a full set of rules or none.
const std::vector<RuleKind> &RuleKindsOffered()
{
    static const std::vector<RuleKind> kinds = {
        RuleKind::CurrentAbove,  RuleKind::CurrentBelow, RuleKind::VoltageAbove,
        RuleKind::VoltageBelow,  RuleKind::PowerAbove,   RuleKind::ChargeReached,
        RuleKind::EnergyReached, RuleKind::TimeOn,
    };
    return kinds;
}

QString RuleKindName(RuleKind kind)
{
    switch (kind) {
    case RuleKind::CurrentAbove: return QCoreApplication::translate("RuleEntries", "current above");
    case RuleKind::CurrentBelow: return QCoreApplication::translate("RuleEntries", "current below");
    case RuleKind::VoltageAbove: return QCoreApplication::translate("RuleEntries", "voltage above");
    case RuleKind::VoltageBelow: return QCoreApplication::translate("RuleEntries", "voltage below");
    case RuleKind::PowerAbove: return QCoreApplication::translate("RuleEntries", "power above");
    case RuleKind::ChargeReached:
        return QCoreApplication::translate("RuleEntries", "charge reached (Ah)");
    case RuleKind::EnergyReached:
        return QCoreApplication::translate("RuleEntries", "energy reached (Wh)");
    case RuleKind::TimeOn: return QCoreApplication::translate("RuleEntries", "time on (s)");
    }
    return QString();
}

// Stop at index 0 is also what a newly filled combo box selects.
const std::vector<MissingReading> &MissingReadingsOffered()
{
    static const std::vector<MissingReading> choices = {MissingReading::Stop, MissingReading::Warn};
    return choices;
}

QString MissingReadingName(MissingReading onMissing)
{
    switch (onMissing) {
    case MissingReading::Stop: return QCoreApplication::translate("RuleEntries", "Stop");
    case MissingReading::Warn: return QCoreApplication::translate("RuleEntries", "Warn");
    }
    return QString();
}

namespace {

// Why the value cannot be a limit; empty when it can.
QString ValueRefusal(const QString &text, double *value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QCoreApplication::translate("RuleEntries", "no value");
    bool ok = false;
    // QString::toDouble reads "." as the decimal point in every locale.
    *value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(*value))
        return QCoreApplication::translate("RuleEntries", "the value \"%1\" is not a number")
            .arg(trimmed);
    if (*value < 0)
        return QCoreApplication::translate("RuleEntries", "the value %1 is negative").arg(trimmed);
    return QString();
}

// An empty text, "2.5" or a number too large for int fails the conversion; "0" converts and is
// refused by the range test instead.
QString SamplesRefusal(const QString &text, int *samples)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    *samples = trimmed.toInt(&ok);
    if (!ok)
        return QCoreApplication::translate("RuleEntries",
                                           "the samples \"%1\" are not a whole number")
            .arg(trimmed);
    if (*samples < 1)
        return QCoreApplication::translate("RuleEntries", "the samples must be at least 1, not %1")
            .arg(trimmed);
    return QString();
}

} // namespace

TParsedEntries ParseRuleEntries(const std::vector<TRuleEntry> &entries)
{
    TParsedEntries parsed;
    for (size_t k = 0; k < entries.size(); ++k) {
        const TRuleEntry &entry = entries[k];
        TStopRule rule;
        // Anything other than 2 counts as channel 1.
        rule.channel = entry.channel == 2 ? 2 : 1;
        rule.kind = entry.kind;
        rule.onMissing = entry.onMissing;
        const QString row = QCoreApplication::translate("RuleEntries", "Row %1: ").arg(k + 1);
        const QString value = ValueRefusal(entry.value, &rule.limit);
        if (!value.isEmpty())
            parsed.refusals << row + value;
        // Checked even when the value was refused, so one row can add two refusals: "abc" with 0
        // samples gives both, each starting "Row 1: ".
        const QString samples = SamplesRefusal(entry.samples, &rule.samples);
        if (!samples.isEmpty())
            parsed.refusals << row + samples;
        parsed.rules.push_back(rule);
    }
    // Rules were pushed for refused rows as well, so one bad row among three empties the whole
    // list.
    if (!parsed.refusals.isEmpty())
        parsed.rules.clear();
    return parsed;
}
