// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PanelText.h"

#include "control/PanelTexts.h"
#include "ui/ProgramTextPatterns.h"
#include "ui/Translation.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <vector>

namespace {

constexpr const char *kContext = "PanelText";

// The control's composed texts, %1.. standing for their own parts; a part named twice is the
// same text both times.
const char *const kPatterns[] = {
    QT_TRANSLATE_NOOP("PanelText", "Device lost: %1"),
    QT_TRANSLATE_NOOP("PanelText", "Device back: %1"),
    QT_TRANSLATE_NOOP("PanelText", "Not saved to slot %1"),
    QT_TRANSLATE_NOOP("PanelText", "Remaining %1 seconds!"),
    QT_TRANSLATE_NOOP("PanelText", "%1 is not a number"),
    QT_TRANSLATE_NOOP("PanelText", "%1 %2 is below 0 %2"),
    QT_TRANSLATE_NOOP("PanelText", "%1 %2 is beyond %3 %2"),
    QT_TRANSLATE_NOOP("PanelText", "'%1' is not a valid floating point value."),
    QT_TRANSLATE_NOOP("PanelText", "'%1' is not a valid integer value."),
};

struct Pattern
{
    const char *source;
    bool nested;
    QRegularExpression match;
    std::vector<int> parts; // the placeholder number of each capture, in order
};

Pattern Compile(const char *source, bool nested)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
    const QString text = QString::fromUtf8(source);
    QString expression = QStringLiteral("^");
    std::vector<int> parts;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        expression += QRegularExpression::escape(text.mid(at, m.capturedStart() - at));
        const int n = m.captured(1).toInt();
        int seen = 0;
        for (size_t k = 0; k < parts.size(); ++k)
            if (parts[k] == n)
                seen = static_cast<int>(k) + 1;
        if (seen != 0) {
            expression += QStringLiteral("\\%1").arg(seen);
        } else {
            parts.push_back(n);
            expression += QStringLiteral("(.+?)");
        }
        at = m.capturedEnd();
    }
    expression += QRegularExpression::escape(text.mid(at)) + QStringLiteral("$");
    return {source, nested, QRegularExpression(expression), parts};
}

const std::vector<Pattern> &Patterns()
{
    static const std::vector<Pattern> compiled = [] {
        std::vector<Pattern> all;
        // The program's first: a control pattern ("%1 is not a number") would take a program
        // text whole, its own words untranslated.
        for (const TextPattern &program : ProgramTextPatterns())
            all.push_back(Compile(program.source, program.nested));
        for (const char *source : kPatterns)
            all.push_back(Compile(source, false));
        return all;
    }();
    return compiled;
}

} // namespace

QString PanelText(const std::string &text)
{
    const QString original = QString::fromStdString(text);
    // Without a translation the text is shown exactly as written, never rebuilt from a pattern.
    if (text.empty() || !Translation::AnyInstalled())
        return original;
    // The look-up reads a text only up to a NUL: a text holding one (a file's cell) is no text
    // defined whole, and looked up whole it would come back cut there.
    if (text.find('\0') == std::string::npos) {
        const QString whole = QCoreApplication::translate(kContext, text.c_str());
        if (whole != original)
            return whole;
    }
    for (const Pattern &pattern : Patterns()) {
        const QRegularExpressionMatch m = pattern.match.match(original);
        if (!m.hasMatch())
            continue;
        QString shown = QCoreApplication::translate(kContext, pattern.source);
        // The parts by their numbers, whatever order the translation puts them in, each put in
        // once (a part may itself hold a '%').
        QString part[6];
        for (size_t k = 0; k < pattern.parts.size(); ++k) {
            const QString captured = m.captured(static_cast<int>(k) + 1);
            part[pattern.parts[k]] = pattern.nested ? PanelText(captured.toStdString()) : captured;
        }
        switch (pattern.parts.size()) {
        case 1: shown = shown.arg(part[1]); break;
        case 2: shown = shown.arg(part[1], part[2]); break;
        case 3: shown = shown.arg(part[1], part[2], part[3]); break;
        case 4: shown = shown.arg(part[1], part[2], part[3], part[4]); break;
        default: shown = shown.arg(part[1], part[2], part[3], part[4], part[5]); break;
        }
        return shown;
    }
    return original;
}
