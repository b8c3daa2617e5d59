// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Faults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace psusim {
namespace {

// Checks how FaultsAfter renumbers a set of faults once some replies have gone by. Lists of reply
// numbers, countdowns and on/off switches follow different rules, so they are tested apart. The
// first two tests run tables holding the value before, the replies passed and the value expected
// after, and pointers to members choose the field.
struct ListCase
{
    std::vector<int> before;
    std::uint64_t replies;
    std::vector<int> after;
};

// The three numbered lists share their renumbering; each is checked on its own so that a list
// left out of it shows.
TEST(FaultsAfter, ListsKeepOnlyRepliesStillToComeRenumbered)
{
    // A number drops by the replies passed and stays only while it is at least 1: {2, 4} after 2
    // gives 0 and 2, so {2} is left. The result is also sorted, without duplicates.
    const ListCase cases[] = {
        {{2, 4}, 0, {2, 4}}, {{2, 4}, 1, {1, 3}},          {{2, 4}, 2, {2}},
        {{2, 4}, 4, {}},     {{5, 1, 5, 3}, 0, {1, 3, 5}}, {{0, -2, 3}, 0, {3}},
    };
    for (auto list : {&Faults::dropReplies, &Faults::duplicateReplies, &Faults::splitReplies}) {
        for (const ListCase &row : cases) {
            Faults faults;
            faults.*list = row.before;
            EXPECT_EQ(FaultsAfter(faults, row.replies).*list, row.after)
                << "after " << row.replies << " replies";
        }
    }
}

struct CountCase
{
    int Faults::*count;
    int before;
    std::uint64_t replies;
    int after;
};

TEST(FaultsAfter, CountsGoDownWithTheReplies)
{
    // Here -1 means off and stays -1. The two counts differ on reaching zero: silentAfter stops at
    // 0, while hangUpAfter turns to -1.
    const CountCase cases[] = {
        // A silence already begun stays begun.
        {&Faults::silentAfter, 5, 2, 3},
        {&Faults::silentAfter, 5, 5, 0},
        {&Faults::silentAfter, 2, 7, 0},
        {&Faults::silentAfter, 0, 3, 0},
        {&Faults::silentAfter, -1, 4, -1},
        // A hang-up already due is off.
        {&Faults::hangUpAfter, 6, 2, 4},
        {&Faults::hangUpAfter, 6, 5, 1},
        {&Faults::hangUpAfter, 6, 6, -1},
        {&Faults::hangUpAfter, 2, 9, -1},
        {&Faults::hangUpAfter, -1, 3, -1},
    };
    for (const CountCase &row : cases) {
        Faults faults;
        faults.*row.count = row.before;
        EXPECT_EQ(FaultsAfter(faults, row.replies).*row.count, row.after)
            << (row.count == &Faults::silentAfter ? "silentAfter " : "hangUpAfter ") << row.before
            << " after " << row.replies;
    }
}

TEST(FaultsAfter, OnOffSwitchesCarryOver)
{
    Faults faults;
    faults.silent = true;
    faults.splitEveryReply = true;
    faults.badStatusMode = true;
    faults.badStatusOutput = true;
    faults.shortStatus = true;
    // Switches carry no reply number, so the 3 must not affect them.
    const Faults after = FaultsAfter(faults, 3);
    EXPECT_TRUE(after.silent);
    EXPECT_TRUE(after.splitEveryReply);
    EXPECT_TRUE(after.badStatusMode);
    EXPECT_TRUE(after.badStatusOutput);
    EXPECT_TRUE(after.shortStatus);
}

} // namespace
} // namespace psusim
