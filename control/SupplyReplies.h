// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the supply said of itself that nothing on the panel shows: its identity at the link and
// its latest status reply, kept for those who answer from what the panel knows. Both are
// forgotten when the panel drops to the state before a link. UI thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// Longest text kept of either reply; a longer one is cut there.
constexpr size_t kMaxKeptReply = 128;

// The reply to the link's "*IDN?", printable ASCII only; empty before a link read one.
std::string SupplyIdentity();
void NoteIdentityReply(const std::string &text);

// The latest reply that answered a "STATUS?" (link, poll or recall); empty when none since the
// last drop to unlinked.
std::string LatestStatusReply();
// When the latest status reply arrived (its noting).
std::chrono::steady_clock::time_point StatusReplyTime();
void NoteStatusReply(const std::string &text);

// Both forgotten; each drop counted, so that a reading taken before it is known as older.
void ForgetSupplyReplies();
// How many times the panel has dropped to the state before a link (never back to 0).
uint64_t UnlinkedDrops();
