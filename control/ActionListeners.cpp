// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/ActionListeners.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Registered
{
    int id;
    ActionListener listener;
};

std::vector<Registered> gListeners;
int gNextId = 1;

} // namespace

int AddActionListener(ActionListener listener)
{
    const int id = gNextId++;
    gListeners.push_back({id, std::move(listener)});
    return id;
}

void RemoveActionListener(int id)
{
    gListeners.erase(std::remove_if(gListeners.begin(), gListeners.end(),
                                    [id](const Registered &r) { return r.id == id; }),
                     gListeners.end());
}

void NoteAction(ActionKind kind, Actor by)
{
    // A copy: a listener may register or remove listeners, and an action it runs may nest.
    const std::vector<Registered> listeners = gListeners;
    for (const Registered &r : listeners)
        r.listener(kind, by);
}
