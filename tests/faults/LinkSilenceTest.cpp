// SPDX-License-Identifier: GPL-3.0-or-later
// A supply that stops answering during a link: every unanswered query but the last sends the
// next one into the timeout countdown; an unanswered status query leaves the guard armed for
// whatever the user does next.

#include "tests/faults/FaultFixture.h"
#include "tests/support/QuickCountdown.h"

#include <ostream>

namespace {

struct SilenceCase
{
    const char *name;
    int answered; // replies the supply gives before falling silent
};

void PrintTo(const SilenceCase &row, std::ostream *os)
{
    *os << row.name;
}

// Each case needs only to see the countdown run to its end, not its pace.
class LinkSilence : public FaultFixture, public ::testing::WithParamInterface<SilenceCase>
{
    QuickCountdown quickCountdown;
};

// The setpoint replies of the link and the fields they fill, by reply number.
struct SetpointReply
{
    int reply;
    Field field;
    const char *text;
};
const SetpointReply kSetpointReplies[] = {{2, Field::Edit5, "12.345"},
                                          {3, Field::Edit7, "6.000"},
                                          {4, Field::Edit6, "1.500"},
                                          {5, Field::Edit8, "0.250"}};

TEST_P(LinkSilence, UnansweredQuerySendsTheNextIntoTheCountdownAndMessages)
{
    const SilenceCase &row = GetParam();
    StartRig();
    SupplyForLink(false);
    rig->sim.EditFaults([&row](psusim::Faults &f) {
        if (row.answered == 0)
            f.silent = true;
        else
            f.silentAfter = row.answered;
    });

    Link();

    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 1);
    EXPECT_TRUE(panel.messagesVisible);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(ControlState.ProgressMode, pmNone);
    EXPECT_EQ(panel.progress, 0);
    // The answered queries and the unanswered one went out; the one that ran into the countdown
    // and all after it did not.
    const size_t sent = static_cast<size_t>(row.answered) + 1;
    EXPECT_EQ(Lines(), Head(kLinkQueries, sent));
    for (const SetpointReply &reply : kSetpointReplies) {
        if (reply.reply <= row.answered)
            EXPECT_TRUE(FieldGot(reply.field, {reply.text}));
        else
            EXPECT_TRUE(FieldNeverGot(reply.field, reply.text));
    }
    EXPECT_TRUE(panel.errorBoxes.empty());
    SupplyRig::Serve(600);
    EXPECT_EQ(Lines().size(), sent);
    EXPECT_FALSE(PollWorkerAlive());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LinkSilence,
    ::testing::Values(SilenceCase{"SilentFromTheStart", 0}, SilenceCase{"SilentAfterIdentity", 1},
                      SilenceCase{"SilentAfterVSet1", 2}, SilenceCase{"SilentAfterVSet2", 3},
                      SilenceCase{"SilentAfterISet1", 4}, SilenceCase{"SilentAfterISet2", 5},
                      SilenceCase{"SilentAfterVOut1", 6}, SilenceCase{"SilentAfterIOut1", 7},
                      SilenceCase{"SilentAfterVOut2", 8}),
    [](const ::testing::TestParamInfo<SilenceCase> &info) { return info.param.name; });

class LinkSilenceOnStatus : public FaultFixture
{
    QuickCountdown quickCountdown;
};

TEST_F(LinkSilenceOnStatus, ProgressStaysOpenAndTheNextUiLineRunsIntoTheCountdown)
{
    StartRig();
    SupplyForLink(false);
    rig->sim.EditFaults([](psusim::Faults &f) { f.silentAfter = 9; });

    Link();

    // All ten queries went out; nothing followed the unanswered status query.
    EXPECT_EQ(Lines(), kLinkQueries);
    EXPECT_TRUE(panel.queryingVisible);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_TRUE(ControlState.AwaitingReply);
    EXPECT_EQ(panel.messagesShown, 0);
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_TRUE(FieldGot(Field::Edit8, {"0.250"}));

    // The user cancels the progress window to get the main window back, then steps a spinner.
    SupplyRig::Handle([] { QueryingCancelClick(); });
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_FALSE(panel.queryingVisible);
    SupplyRig::Handle([] { StepSetpoint(Field::Edit5, true); });

    // It steps from the setpoint the link read; its line runs into the countdown unsent, so the
    // field goes back to what the supply holds.
    EXPECT_TRUE(FieldGot(Field::Edit5, {"12.346", "12.345"}));
    EXPECT_EQ(panel.FieldText(Field::Edit5), "12.345");
    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 1);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(Lines(), kLinkQueries) << "the spinner's line ran into the countdown unsent";
    EXPECT_TRUE(panel.errorBoxes.empty());
}

} // namespace
