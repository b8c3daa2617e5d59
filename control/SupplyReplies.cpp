// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/SupplyReplies.h"

namespace {

std::string gIdentity;
std::string gStatus;
uint64_t gDrops = 0;

// Only what a client can be shown as it is: no control bytes, nothing beyond ASCII, bounded.
std::string Printable(const std::string &text)
{
    std::string kept;
    for (char c : text) {
        if (kept.size() == kMaxKeptReply)
            break;
        if (c >= 0x20 && c <= 0x7e)
            kept += c;
    }
    return kept;
}

} // namespace

std::string SupplyIdentity()
{
    return gIdentity;
}

void NoteIdentityReply(const std::string &text)
{
    gIdentity = Printable(text);
}

std::string LatestStatusReply()
{
    return gStatus;
}

void NoteStatusReply(const std::string &text)
{
    gStatus = Printable(text);
}

void ForgetSupplyReplies()
{
    gIdentity.clear();
    gStatus.clear();
    ++gDrops;
}

uint64_t UnlinkedDrops()
{
    return gDrops;
}
