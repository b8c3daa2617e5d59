// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ClientStatus.h"

namespace remote {

void ClientStatus::Report(ScpiError error)
{
    Report(static_cast<int>(error), ErrorText(error));
}

void ClientStatus::Report(int code, std::string text)
{
    // An error lost to a full queue still counts as an event.
    bytes_.NoteError(code);
    queue_.Push(code, std::move(text));
}

void ClientStatus::Clear()
{
    queue_.Clear();
    bytes_.esr = 0;
}

} // namespace remote
