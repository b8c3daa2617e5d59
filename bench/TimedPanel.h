// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The widget-free front panel, stamping the moments the control code shows things: field texts,
// the progress window and the timeout window, with the process CPU time at the window changes.

#include "tests/support/FakePanel.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class TimedPanel : public FakePanel
{
public:
    using Clock = std::chrono::steady_clock;

    struct FieldShown
    {
        Clock::time_point at;
        Field field;
        std::string text;
    };

    void SetFieldText(Field field, const std::string &text) override;
    void ShowQuerying() override;
    void ShowMessages() override;

    // Field texts are stamped only while recording, so that a long soak keeps no history.
    bool recording = false;
    std::vector<FieldShown> shown;
    uint64_t fieldSets = 0;

    int queryingShows = 0;
    Clock::time_point queryingShownAt;
    int64_t cpuAtQueryingShown = 0;
    int messagesShows = 0;
    Clock::time_point messagesShownAt;
    int64_t cpuAtMessagesShown = 0;
};
