// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A FakePanel that also keeps the history of what the control code showed: every text written
// into a field, every progress label and every showing of the timeout window, in order.

#include "tests/support/FakePanel.h"

#include <string>
#include <vector>

class HistoryPanel : public FakePanel
{
public:
    struct FieldWrite
    {
        Field field;
        std::string text;
    };

    void SetFieldText(Field field, const std::string &text) override;
    void SetProgressLabel(const std::string &text) override;
    void ShowMessages() override;

    // The texts written into one field, oldest first.
    std::vector<std::string> WritesTo(Field field) const;
    // True when the labels "Remaining 0 seconds!" .. "Remaining 60 seconds!" were shown in a row:
    // the timeout countdown ran to its end.
    bool RanCountdown() const;

    std::vector<FieldWrite> fieldWrites;
    std::vector<std::string> progressLabels;
    int messagesShown = 0;
};
