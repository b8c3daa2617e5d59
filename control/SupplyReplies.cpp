// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/SupplyReplies.h"

namespace {

std::string gIdentity;
std::string gStatus;
std::chrono::steady_clock::time_point gStatusTime;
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

std::chrono::steady_clock::time_point StatusReplyTime()
{
    return gStatusTime;
}

void NoteStatusReply(const std::string &text)
{
    gStatus = Printable(text);
    gStatusTime = std::chrono::steady_clock::now();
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
