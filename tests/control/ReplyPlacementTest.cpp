// SPDX-License-Identifier: GPL-3.0-or-later
// Which query a reply answers: the latest one written before the reply's first byte arrived,
// unless that one is answered already.

#include "tests/control/ControlFixture.h"

#include <optional>
#include <ostream>

namespace {

// One event of a sequence: a query written, or a reply whose first byte arrives now (or, with
// late, whose first byte arrived before the query written last).
enum class Event { Query, Reply, LateReply, Restart };

struct PlacementCase
{
    const char *name;
    std::vector<Event> events;
    // Per reply, in order: the row it goes into, or none.
    std::vector<std::optional<int>> rows;
};

void PrintTo(const PlacementCase &row, std::ostream *os)
{
    *os << row.name;
}

class ReplyPlacement : public ControlFixture, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(ReplyPlacement, EachReplyGoesIntoTheRowOfTheQueryItFollows)
{
    // Queries from before the sequence: their replies answer nothing in it.
    NoteQueryWritten();
    NoteQueryWritten();
    RestartReplyCount(0);
    std::vector<std::optional<int>> rows;
    Clock::time_point beforeLastQuery = Clock::now();
    for (Event event : GetParam().events) {
        switch (event) {
        case Event::Query:
            beforeLastQuery = Clock::now();
            NoteQueryWritten();
            break;
        case Event::Restart: RestartReplyCount(0); break;
        case Event::Reply:
        case Event::LateReply: {
            const auto arrived = event == Event::Reply ? Clock::now() : beforeLastQuery;
            const std::optional<uint8_t> row = PlaceReply(arrived);
            rows.push_back(row ? std::optional<int>(*row) : std::nullopt);
            // As the router does with a placed reply.
            if (row)
                ControlState.ReplyCount = *row;
            break;
        }
        }
    }
    EXPECT_EQ(rows, GetParam().rows);
}

using E = Event;
const std::optional<int> kNowhere;

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplyPlacement,
    ::testing::Values(
        PlacementCase{"EachAnswerInTurn", {E::Query, E::Reply, E::Query, E::Reply}, {1, 2}},
        PlacementCase{"ACopyGoesNowhere",
                      {E::Query, E::Reply, E::Reply, E::Query, E::Reply},
                      {1, kNowhere, 2}},
        PlacementCase{"ALostReplyLeavesItsRow", {E::Query, E::Query, E::Reply}, {2}},
        PlacementCase{
            "AReplyBeforeTheSequencesFirstQueryGoesNowhere", {E::Reply, E::Query}, {kNowhere}},
        // Routed only after the next query went out, yet it arrived before: the earlier row.
        PlacementCase{"AReplyHandledLateKeepsItsArrival", {E::Query, E::Query, E::LateReply}, {1}},
        PlacementCase{"AfterARestartOnlyNewQueriesAreAnswered",
                      {E::Query, E::Restart, E::Reply, E::Query, E::Reply},
                      {kNowhere, 1}}),
    [](const ::testing::TestParamInfo<PlacementCase> &info) { return info.param.name; });

class LatestQuery : public ControlFixture
{
};

TEST_F(LatestQuery, IsAnsweredOnceItsReplyIsPlaced)
{
    RestartReplyCount(0);
    EXPECT_TRUE(LatestQueryAnswered());
    NoteQueryWritten();
    EXPECT_FALSE(LatestQueryAnswered());
    ControlState.ReplyCount = *PlaceReply(Clock::now());
    EXPECT_TRUE(LatestQueryAnswered());
}

} // namespace
