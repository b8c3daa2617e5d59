// SPDX-License-Identifier: GPL-3.0-or-later
// The Querying progress window's steps and the Messages timeout window, with their handlers.

#include "tests/control/ControlFixture.h"

namespace {

// The tests call the progress and message window handlers directly, then read the outcome from the
// recording panel and the shared ControlState. StepProgress acts according to ProgressMode, so a
// test that steps sets the mode first. The last test runs the longer path: a command sent while a
// reply is still awaited opens the window, counts to the end, raises the Messages window and
// abandons the sequence. This constant is the label before a step changes it, and ShowProgress
// puts it back.
const char *const kInitialLabel = "Remaining 60 seconds!";

class Progress : public ControlFixture
{
};

struct StepRow
{
    const char *name;
    int startPosition;
    int position;
    const char *label; // nullptr: the label stays as it was
};

// clang-format off
const StepRow kStepRows[] = {
    {"from0To10", 0, 10, "Remaining 54 seconds!"},
    {"from10To20", 10, 20, "Remaining 48 seconds!"},
    {"from20To30", 20, 30, "Remaining 42 seconds!"},
    {"from30To40", 30, 40, "Remaining 30 seconds!"},
    {"from40To50", 40, 50, "Remaining 18 seconds!"},
    {"from50To60", 50, 60, "Remaining 8 seconds!"},
    {"from60To70", 60, 70, "Remaining 4 seconds!"},
    {"from70To80", 70, 80, "Remaining 3 seconds!"},
    {"from80To90", 80, 90, "Remaining 2 seconds!"},
    {"from90To100", 90, 100, "Remaining 1 seconds!"},
    {"atHundredStaysClamped", 100, 100, "Remaining 1 seconds!"},
    {"from95ClampsToHundred", 95, 100, "Remaining 1 seconds!"},
    {"offTablePositionKeepsLabel", 5, 15, nullptr},
    {"anotherOffTablePositionKeepsLabel", 45, 55, nullptr},
};
// clang-format on

class ProgressStep : public ControlFixture, public ::testing::WithParamInterface<StepRow>
{
};

// The label follows the position after the step, not before it. From 45 the bar goes to 55, which
// has no label of its own, so the text stays; from 95 the sum 105 is cut to 100 and takes the
// label of 100.
TEST_P(ProgressStep, AddsTenAndLabelsByPosition)
{
    const StepRow &row = GetParam();
    ControlState.ProgressMode = pmStep;
    panel.progress = row.startPosition;
    StepProgress();
    EXPECT_EQ(panel.ProgressPosition(), row.position);
    EXPECT_EQ(panel.ProgressLabel(), row.label ? row.label : kInitialLabel);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgressStep, ::testing::ValuesIn(kStepRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Ten steps already reach 100; the eleventh would make 110 and has to be clamped.
TEST_F(Progress, ElevenStepsFromZeroEndAtHundred)
{
    ControlState.ProgressMode = pmStep;
    for (int i = 0; i < 11; ++i)
        StepProgress();
    EXPECT_EQ(panel.ProgressPosition(), 100);
    EXPECT_EQ(panel.ProgressLabel(), "Remaining 1 seconds!");
}

TEST_F(Progress, StepDoesNothingOutsideStepAndCountdownModes)
{
    // The braces give all three values one type, which the loop needs to deduce its list. 7 stands
    // for a value that is neither of the two acting modes.
    for (uint8_t mode : {uint8_t{0}, uint8_t{pmNone}, uint8_t{7}}) {
        SCOPED_TRACE(int(mode));
        ControlState.ProgressMode = mode;
        panel.progress = 30;
        StepProgress();
        EXPECT_EQ(panel.ProgressPosition(), 30);
        EXPECT_EQ(panel.ProgressLabel(), kInitialLabel);
        EXPECT_FALSE(panel.messagesVisible);
    }
}

TEST_F(Progress, ShowDisablesMainAndResetsTheLabelButNotTheMode)
{
    // A label left from an earlier run, so the reset can be seen.
    panel.progressLabel = "Remaining 2 seconds!";
    ControlState.ProgressMode = pmCountdown;
    ShowProgress();
    EXPECT_TRUE(panel.queryingVisible);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_EQ(panel.ProgressLabel(), kInitialLabel);
    EXPECT_EQ(ControlState.ProgressMode, pmCountdown);
}

// Position, mode and operation are all moved off their idle values first, so the values checked
// afterwards can only come from CloseProgress.
TEST_F(Progress, CloseLeavesTheControlStateIdle)
{
    ShowProgress();
    panel.progress = 40;
    ControlState.ProgressMode = pmStep;
    ControlState.OpCode = opLinkQuery;
    CloseProgress();
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_EQ(panel.ProgressPosition(), 0);
    EXPECT_EQ(ControlState.ProgressMode, pmNone);
    EXPECT_EQ(ControlState.OpCode, opIdle);
}

TEST_F(Progress, TimeoutMessageDisablesMain)
{
    ShowTimeoutMessage();
    EXPECT_TRUE(panel.messagesVisible);
    EXPECT_FALSE(panel.mainEnabled);
}

TEST_F(Progress, CancelIdlesHidesAndEnablesMain)
{
    ShowProgress();
    ControlState.OpCode = opRecall;
    QueryingCancelClick();
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
}

TEST_F(Progress, ClosingQueryingAnyWayIdlesAndEnablesMain)
{
    ShowProgress();
    ControlState.OpCode = opLinkQuery;
    QueryingFormClose();
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_TRUE(panel.mainEnabled);
}

TEST_F(Progress, MessagesOkAndCloseEndTheProgram)
{
    MessagesOkClick();
    EXPECT_TRUE(panel.mainClosed);
    // Cleared so that the second handler has to set it by itself.
    panel.mainClosed = false;
    MessagesFormClose();
    EXPECT_TRUE(panel.mainClosed);
}

// About nine seconds: the countdown always runs to its end.
TEST_F(Progress, CountdownRunsOnThroughCancelAndAFailingHandler)
{
    // The number in the label counts up from 0 to 60 here, so this cancel at 10 comes before the
    // check at 20.
    When([this] { return panel.ProgressLabel() == "Remaining 10 seconds!"; },
         [] { RunHandler(QueryingCancelClick); });
    bool hiddenByCancel = false;
    When([this] { return panel.ProgressLabel() == "Remaining 20 seconds!"; },
         [this, &hiddenByCancel] {
             hiddenByCancel = !panel.queryingVisible && ControlState.OpCode == opIdle;
             // The conversion throws inside the wait; RunHandler turns that into an exception box,
             // and the countdown goes on.
             RunHandler([] { StrToInt("x"); });
         });
    bool sequenceContinued = false;
    RunHandler([&] {
        ControlState.OpCode = opLinkQuery;
        ControlState.AwaitingReply = true; // the previous query never got its reply
        SendCommand("VSET1?");
        sequenceContinued = true;
    });
    EXPECT_TRUE(hiddenByCancel);
    ASSERT_FALSE(panel.labels.empty());
    EXPECT_EQ(panel.labels.back(), "Remaining 60 seconds!");
    EXPECT_EQ(panel.labels.size(), 62u); // ShowProgress, then 0..60
    EXPECT_TRUE(panel.messagesVisible);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_EQ(panel.exceptionBoxes, std::vector<std::string>{"'x' is not a valid integer value."});
    // The sequence whose wait the failing handler ran inside is abandoned afterwards.
    EXPECT_FALSE(sequenceContinued);
    // The command was held back by the wait and then dropped, so nothing reached the wire.
    EXPECT_EQ(wire.WriteRequests(), 0u);
    // The request to abandon has been used up and cannot end a later handler by mistake.
    EXPECT_FALSE(AbandonPending());
}

} // namespace
