// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/TimedPanel.h"

#include "bench/ProcessStats.h"

void TimedPanel::SetFieldText(Field field, const std::string &text)
{
    FakePanel::SetFieldText(field, text);
    // Counts each call, whether or not recording keeps the text.
    ++fieldSets;
    if (recording)
        shown.push_back({Clock::now(), field, text});
}

void TimedPanel::ShowQuerying()
{
    FakePanel::ShowQuerying();
    ++queryingShows;
    // Taken after the base call, so its work is included; a repeated show overwrites the stamp
    // while the counter grows.
    queryingShownAt = Clock::now();
    cpuAtQueryingShown = ProcessCpuNs();
}

void TimedPanel::ShowMessages()
{
    FakePanel::ShowMessages();
    ++messagesShows;
    messagesShownAt = Clock::now();
    cpuAtMessagesShown = ProcessCpuNs();
}
