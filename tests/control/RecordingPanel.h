// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A FakePanel that also keeps the history of the progress window: every label and position.

#include "tests/support/FakePanel.h"

#include <string>
#include <vector>

class RecordingPanel : public FakePanel
{
public:
    void SetProgressPosition(int position) override
    {
        FakePanel::SetProgressPosition(position);
        positions.push_back(ProgressPosition());
    }
    void SetProgressLabel(const std::string &text) override
    {
        FakePanel::SetProgressLabel(text);
        labels.push_back(text);
    }

    std::vector<int> positions;
    std::vector<std::string> labels;
};
