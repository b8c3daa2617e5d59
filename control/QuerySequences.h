// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three query sequences: what each sends, in order, and what the reply to each query feeds.
// Replies carry no tag, so the k-th complete reply under a sequence answers its k-th query; the
// sending loops and the router both read these tables, which keeps the two in step.

#include "control/FrontPanel.h"

#include <cstddef>

enum class ReplyFeeds : unsigned char {
    Nothing,  // read and dropped (the identity)
    Progress, // only steps the progress bar
    Field,    // a readout or a setpoint field
    Status,   // the output mode and output state, last in every sequence
};

struct QueryStep
{
    const char *query;
    ReplyFeeds feeds;
    Field field; // read only when feeds is Field
};

struct QuerySequence
{
    const QueryStep *steps;
    size_t size;

    const QueryStep *begin() const { return steps; }
    const QueryStep *end() const { return steps + size; }
    // The query that the count-th reply (1-based) answers; nullptr beyond the sequence.
    const QueryStep *Answered(unsigned count) const;
};

// Link: the identity, the four setpoints, the four readings, the status.
extern const QuerySequence kLinkSequence;
// Poll cycle: the four readings, the four setpoints read back, the status.
extern const QuerySequence kPollSequence;
// Recall: the setpoints and readings of the recalled memory, the status.
extern const QuerySequence kRecallSequence;
