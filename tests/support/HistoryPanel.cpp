// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/HistoryPanel.h"

void HistoryPanel::SetFieldText(Field field, const std::string &text)
{
    // The base call keeps the current text and the edited flag right. The history then gets every
    // write, even one that repeats the text already there.
    FakePanel::SetFieldText(field, text);
    fieldWrites.push_back({field, text});
}

void HistoryPanel::SetProgressLabel(const std::string &text)
{
    FakePanel::SetProgressLabel(text);
    progressLabels.push_back(text);
}

void HistoryPanel::ShowMessages()
{
    FakePanel::ShowMessages();
    ++messagesShown;
}

std::vector<std::string> HistoryPanel::WritesTo(Field field) const
{
    std::vector<std::string> texts;
    for (const FieldWrite &write : fieldWrites) {
        if (write.field == field)
            texts.push_back(write.text);
    }
    return texts;
}

bool HistoryPanel::RanCountdown() const
{
    // The number expected in the next label. Labels 0, 1, 2, 0, 1 move it to 1, 2, 3, 1, 2: a
    // label out of turn starts the run over, and a 0 out of turn is itself the first step of a new
    // run.
    int next = 0;
    for (const std::string &label : progressLabels) {
        if (label == "Remaining " + std::to_string(next) + " seconds!")
            ++next;
        else
            next = label == "Remaining 0 seconds!" ? 1 : 0;
        // 61 means that label 60 has just matched. Returning here keeps later labels from undoing
        // a finished run.
        if (next == 61)
            return true;
    }
    return false;
}
