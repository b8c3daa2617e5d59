// SPDX-License-Identifier: GPL-3.0-or-later
// What the supply said of itself, kept for those who answer from it: printable and bounded,
// and forgotten when the panel drops to the state before a link.

#include "tests/control/ControlFixture.h"

#include "control/SupplyReplies.h"

namespace {

class SupplyReplies : public ControlFixture
{
};

TEST_F(SupplyReplies, KeepOnlyPrintableAsciiUpToTheirBound)
{
    NoteIdentityReply("AB\x01\tC\x7f\xc3\xa9"
                      "D" +
                      std::string(300, 'x'));
    EXPECT_EQ(SupplyIdentity(), "ABCD" + std::string(kMaxKeptReply - 4, 'x'));
    NoteStatusReply("TRK:0,1 OUT=1\r");
    EXPECT_EQ(LatestStatusReply(), "TRK:0,1 OUT=1");
}

TEST_F(SupplyReplies, AreForgottenAtADropToUnlinkedWhichIsCounted)
{
    NoteIdentityReply("PSU");
    NoteStatusReply("TRK:0,1 OUT=0");
    const uint64_t drops = UnlinkedDrops();
    RunHandler([] { DropToUnlinked(); });
    EXPECT_EQ(SupplyIdentity(), "");
    EXPECT_EQ(LatestStatusReply(), "");
    EXPECT_EQ(UnlinkedDrops(), drops + 1);
}

} // namespace
