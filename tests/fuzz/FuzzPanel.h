// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fuzz target's front panel: a FakePanel that also tells whether every error box was shown
// for a conversion failure, the only failure that may end a handler early.

#include "tests/support/FakePanel.h"

#include <string>

class FuzzPanel : public FakePanel
{
public:
    // RunHandler shows the box from inside its catch: the failure being handled is the one the
    // box is for.
    void ShowExceptionBox(const std::string &text) override;

    // The first box shown for other than a conversion failure (which only a fault of the code
    // raises): the failure's message; empty if none.
    std::string unexpectedFailure;
};
