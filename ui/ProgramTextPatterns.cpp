// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgramTextPatterns.h"

#include "control/PanelTexts.h"

// Lists the English texts the program layer composes, so that a finished sentence can be
// recognised, taken apart and shown in the user's language. Each entry pairs a source text with a
// flag telling whether its parts are sentences to look up in turn or values to keep as written.
// The entries are tried from the top, so their order is part of the data. A source text has to
// agree letter for letter with what the program layer writes, since a differing word or comma no
// longer fits. The table is built on the first call and shared by later ones.
const std::vector<TextPattern> &ProgramTextPatterns()
{
    // QT_TRANSLATE_NOOP only marks the text for the translation tools under the context PanelText
    // and leaves the English in place, which is what the matching needs. Row 2: CH1 voltage "5,0"
    // is not a number fits "Row %1: %2"; that entry is nested, so the second part is looked up
    // again and fits the CH%1 voltage entry, which keeps 1 and 5,0 as they are. Both pass entries
    // stand before the plain step entry, whose %3 could otherwise swallow the pass, and "step %1
    // refused: %2" stands before "step %1 %2" for the same reason.
    static const std::vector<TextPattern> patterns = {
        // The runner's status.
        {QT_TRANSLATE_NOOP("PanelText", "Program: step %1 of %2, pass %3 of %4, %5 left"), false},
        {QT_TRANSLATE_NOOP("PanelText", "Program: step %1 of %2, pass %3, until stopped"), false},
        {QT_TRANSLATE_NOOP("PanelText", "Program: step %1 of %2, %3 left"), false},
        {QT_TRANSLATE_NOOP("PanelText", "%1; output not switched off: %2"), true},
        {QT_TRANSLATE_NOOP("PanelText", "Program not started: %1"), true},
        {QT_TRANSLATE_NOOP("PanelText", "Program not resumed: %1"), true},
        {QT_TRANSLATE_NOOP("PanelText", "Program stopped: %1"), true},
        {QT_TRANSLATE_NOOP("PanelText", "%1, step %2 of %3"), true},
        {QT_TRANSLATE_NOOP("PanelText", "step %1 refused: %2"), true},
        {QT_TRANSLATE_NOOP("PanelText", "step %1 %2"), true},
        // A program file's and a step's problems.
        {QT_TRANSLATE_NOOP("PanelText", "Row %1: %2"), true},
        {QT_TRANSLATE_NOOP("PanelText", "%1 voltage is not set in %2 mode"), true},
        {QT_TRANSLATE_NOOP("PanelText", "%1 current is not set in %2 mode"), true},
        {QT_TRANSLATE_NOOP("PanelText", "duration \"%1\" is not a number of seconds"), false},
        {QT_TRANSLATE_NOOP("PanelText", "output \"%1\" is not on, off or blank"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 voltage \"%2\" is not a number"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 current \"%2\" is not a number"), false},
        {QT_TRANSLATE_NOOP("PanelText", "Not a program: no column is called \"%1\""), false},
        {QT_TRANSLATE_NOOP("PanelText", "Not a program: column %1 twice"), false},
        {QT_TRANSLATE_NOOP("PanelText", "%1 cells, the header has %2"), false},
        {QT_TRANSLATE_NOOP("PanelText", "A ramp has at most %1 steps"), false},
        // What a stop rule watches.
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 current above %2 A"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 current below %2 A"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 voltage above %2 V"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 voltage below %2 V"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 power above %2 W"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 charge reached %2 Ah"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 energy reached %2 Wh"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 time on reached %2 s"), false},
        // A rule's trip, alone or after "Program stopped: ", or its warning.
        {QT_TRANSLATE_NOOP("PanelText", "Stopped: %1"), true},
        {QT_TRANSLATE_NOOP("PanelText", "Warning: %1"), true},
        {QT_TRANSLATE_NOOP("PanelText", "%1: no reading for %2 samples, %3"), true},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 current %2 A above %3 A for %4 sample, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 current %2 A above %3 A for %4 samples, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 current %2 A below %3 A for %4 sample, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 current %2 A below %3 A for %4 samples, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 voltage %2 V above %3 V for %4 sample, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 voltage %2 V above %3 V for %4 samples, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 voltage %2 V below %3 V for %4 sample, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 voltage %2 V below %3 V for %4 samples, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 power %2 W above %3 W for %4 sample, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 power %2 W above %3 W for %4 samples, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 charge %2 Ah reached %3 Ah for %4 sample, %5"),
         false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 charge %2 Ah reached %3 Ah for %4 samples, %5"),
         false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 energy %2 Wh reached %3 Wh for %4 sample, %5"),
         false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 energy %2 Wh reached %3 Wh for %4 samples, %5"),
         false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 time on %2 s reached %3 s for %4 sample, %5"), false},
        {QT_TRANSLATE_NOOP("PanelText", "CH%1 time on %2 s reached %3 s for %4 samples, %5"),
         false},
    };
    // The vector is static, so the reference stays good after the return and callers need no copy
    // of it.
    return patterns;
}
