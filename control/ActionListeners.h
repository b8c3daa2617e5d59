// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who acts on the supply, told to those who need to know: a step program pauses when the user
// changes a setpoint, the output or the mode by hand, saves to or recalls a slot (a save with the
// output on switches it off) or links while it runs. A listener is told as the action begins,
// before it sends or waits, so that nothing the listener would send (a program's next step) can
// come between the user's change and the supply. With no listener registered the actions behave
// as without this. UI thread only.

#include <functional>

// Who called an action: the user at the panel (every window handler), a step program, or a
// remote client through the dispatcher.
enum class Actor { User, Program, Remote };

enum class ActionKind { Setpoint, Output, Mode, Save, Recall, Link };

using ActionListener = std::function<void(ActionKind kind, Actor by)>;

// Registers a listener; returns its id for RemoveActionListener.
int AddActionListener(ActionListener listener);
void RemoveActionListener(int id);

// Tells every listener registered now; one that removes itself meanwhile is still told this once.
void NoteAction(ActionKind kind, Actor by);
