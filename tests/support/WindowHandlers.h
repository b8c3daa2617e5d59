// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the windows' handlers do, for tests whose windows are a FakePanel: read the registered
// fake's widgets and call the action, as the real handlers do with theirs.

#include "control/Init.h"
#include "tests/support/FakePanel.h"

#include <string>

// The field that spinner UpDown<n> (1..4) steps.
inline Field SpinnerField(int spinner)
{
    return static_cast<Field>(spinner + 4);
}

// The registered FakePanel.
inline FakePanel &Fake()
{
    return dynamic_cast<FakePanel &>(Panel());
}

// The link button: "Do you Reset?" asked, then the link with its answer.
inline ActionResult ClickLink()
{
    return LinkSupply(Windows().ConfirmReset());
}

// Enter in a setpoint field: its text entered.
inline ActionResult PressEnter(Field field)
{
    return EnterSetpoint(field, Panel().FieldText(field));
}

// The Save dialog's OK: the slot shown, the dialog closed, then the save.
inline ActionResult ClickSaveOk()
{
    const std::string slot = Fake().SaveSlotText();
    Fake().CloseSaveDialog();
    return SaveToSlot(slot);
}

// The Recall dialog's OK: the slot shown; the dialog closes once the poll has stopped.
inline ActionResult ClickRecallOk()
{
    return RecallSlot(Fake().RecallSlotText(), [] { Fake().CloseRecallDialog(); });
}
