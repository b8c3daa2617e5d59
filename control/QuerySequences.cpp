// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/QuerySequences.h"

namespace {

constexpr Field kNone = Field::Edit1; // unused where a reply feeds no field

// clang-format off
const QueryStep kLink[] = {
    {"*IDN?", ReplyFeeds::Nothing, kNone},
    {"VSET1?", ReplyFeeds::Field, Field::Edit5},
    {"VSET2?", ReplyFeeds::Field, Field::Edit7},
    {"ISET1?", ReplyFeeds::Field, Field::Edit6},
    {"ISET2?", ReplyFeeds::Field, Field::Edit8},
    {"VOUT1?", ReplyFeeds::Progress, kNone},
    {"IOUT1?", ReplyFeeds::Progress, kNone},
    {"VOUT2?", ReplyFeeds::Progress, kNone},
    {"IOUT2?", ReplyFeeds::Progress, kNone},
    {"STATUS?", ReplyFeeds::Status, kNone},
};
// clang-format on

// clang-format off
const QueryStep kPoll[] = {
    {"VOUT1?", ReplyFeeds::Field, Field::Edit1},
    {"IOUT1?", ReplyFeeds::Field, Field::Edit2},
    {"VOUT2?", ReplyFeeds::Field, Field::Edit3},
    {"IOUT2?", ReplyFeeds::Field, Field::Edit4},
    {"VSET1?", ReplyFeeds::Field, Field::Edit5},
    {"VSET2?", ReplyFeeds::Field, Field::Edit7},
    {"ISET1?", ReplyFeeds::Field, Field::Edit6},
    {"ISET2?", ReplyFeeds::Field, Field::Edit8},
    {"STATUS?", ReplyFeeds::Status, kNone},
};
// clang-format on

// clang-format off
const QueryStep kRecall[] = {
    {"VSET1?", ReplyFeeds::Field, Field::Edit5},
    {"VSET2?", ReplyFeeds::Field, Field::Edit7},
    {"ISET1?", ReplyFeeds::Field, Field::Edit6},
    {"ISET2?", ReplyFeeds::Field, Field::Edit8},
    {"VOUT1?", ReplyFeeds::Field, Field::Edit1},
    {"IOUT1?", ReplyFeeds::Field, Field::Edit2},
    {"VOUT2?", ReplyFeeds::Field, Field::Edit3},
    {"IOUT2?", ReplyFeeds::Field, Field::Edit4},
    {"STATUS?", ReplyFeeds::Status, kNone},
};
// clang-format on

template <size_t N> constexpr QuerySequence SequenceOf(const QueryStep (&steps)[N])
{
    // The length comes from the array type, so a row added to a table is counted without further
    // edits. Only a pointer is kept, which stays valid because the tables have static storage.
    return {steps, N};
}

} // namespace

// These constants are visible to other sources only because the included header declares them
// extern; a const at namespace scope is otherwise local to its own source.
const QuerySequence kLinkSequence = SequenceOf(kLink);
const QuerySequence kPollSequence = SequenceOf(kPoll);
const QuerySequence kRecallSequence = SequenceOf(kRecall);

// Turns a reply count into its row. Under the poll sequence, count 3 gives steps[2], the "VOUT2?"
// row that feeds Edit3, and count 10 gives nullptr because that table has nine rows.
const QueryStep *QuerySequence::Answered(unsigned count) const
{
    // Zero must be caught before the subtraction below, which would wrap around in unsigned
    // arithmetic. A count of 255, as set by RestartReplyCount(255), lies beyond all three tables
    // and so answers nothing.
    if (count < 1 || count > size)
        return nullptr;
    return &steps[count - 1];
}
