// SPDX-License-Identifier: GPL-3.0-or-later
// Status replies the panel cannot decode, in the link and in the recall: a bad mode code is
// reported and queried again, a bad output byte is a conversion error that switches nothing, and
// a reply too short to hold offsets 4, 6 and 12 is never decoded from bytes that came before it.

#include "tests/faults/FaultFixture.h"

#include <QTimer>

#include <algorithm>
#include <ostream>

namespace {

const std::string kTrackError = "TRACK 出错重发!";
const std::string kOutputError = "输出 出错";
const std::string kNoValue = "'' is not a valid integer value.";
const std::string kBadOutput = "'x' is not a valid integer value.";

// A long, well-formed status that would switch the mode to series and the output on, sent
// without a final CR so that it is routed but not counted.
const std::string kLongStatus = "TRK:1,1 OUT=1\n";

// The switch in psusim's faults that spoils the status reply.
using StatusSwitch = bool psusim::Faults::*;
namespace BadStatus {
constexpr StatusSwitch Mode = &psusim::Faults::badStatusMode;
constexpr StatusSwitch Output = &psusim::Faults::badStatusOutput;
constexpr StatusSwitch Short = &psusim::Faults::shortStatus;
} // namespace BadStatus

void Apply(psusim::Simulator &sim, StatusSwitch bad)
{
    sim.EditFaults([bad](psusim::Faults &f) { f.*bad = true; });
}

struct StatusCase
{
    const char *name;
    StatusSwitch bad;
    psusim::OutputMode mode;
    std::vector<std::string> lines;     // every line psusim received
    std::string box;                    // the default error box, or empty for none
    std::string middleStatus;           // status panel 2 at the end
    std::vector<std::string> setpoints; // Edit5, Edit6, Edit7, Edit8 at the end
    bool progressOpen = false;          // left to the user, as when no status reply comes
};

void PrintTo(const StatusCase &row, std::ostream *os)
{
    *os << row.name;
}

class LinkStatus : public FaultFixture, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(LinkStatus, DecodesWhatItCanAndSwitchesNothingOnGarbage)
{
    const StatusCase &row = GetParam();
    StartRig();
    SupplyForLink(false, row.mode);
    Apply(rig->sim, row.bad);
    // Once IOUT2's reply is routed and before the status query goes out, a long status sits in
    // the receive buffer.
    bool injected = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!injected && row.bad == BadStatus::Short && ControlState.ReplyCount == 9) {
            injected = true;
            rig->sim.InjectBytes(kLongStatus);
        }
    });
    watch.start(1);

    Link();
    SupplyRig::WaitUntil([&] { return Lines().size() >= row.lines.size(); }, 3000);
    SupplyRig::Serve(300);

    if (row.bad == BadStatus::Short) {
        ASSERT_TRUE(std::any_of(chunks.begin(), chunks.end(), [](const Chunk &c) {
            return c.bytes == kLongStatus;
        })) << ChunkLog();
    }
    EXPECT_EQ(Lines(), row.lines);
    if (row.box.empty())
        EXPECT_TRUE(panel.exceptionBoxes.empty());
    else
        EXPECT_EQ(panel.exceptionBoxes, std::vector<std::string>{row.box});
    EXPECT_EQ(panel.status[2], row.middleStatus);
    EXPECT_EQ(
        (std::vector<std::string>{panel.FieldText(Field::Edit5), panel.FieldText(Field::Edit6),
                                  panel.FieldText(Field::Edit7), panel.FieldText(Field::Edit8)}),
        row.setpoints);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(panel.outputCaption, "OFF");
    EXPECT_EQ(panel.queryingVisible, row.progressOpen);
    EXPECT_FALSE(PollWorkerAlive());
    EXPECT_TRUE(panel.errorBoxes.empty());
    EXPECT_FALSE(panel.RanCountdown());
}

const std::vector<std::string> kAsRead = {"12.345", "1.500", "6.000", "0.250"};

INSTANTIATE_TEST_SUITE_P(
    Replies, LinkStatus,
    ::testing::Values(
        // The progress window has closed, so the repeated status query is not sent; the output
        // byte '0' still switches the output off.
        StatusCase{"UndecodableModeCodeIsReportedAndTheOutputStateApplied", BadStatus::Mode,
                   psusim::OutputMode::Independent, Joined(kLinkQueries, {"OUT0"}), "", kTrackError,
                   kAsRead},
        // "10" is adopted (PARALL, TRACK2); the output byte 'x' fails its conversion and the
        // link is abandoned before its end.
        StatusCase{"UndecodableOutputByteIsAConversionErrorThatSwitchesNothing", BadStatus::Output,
                   psusim::OutputMode::Parallel, Joined(kLinkQueries, {"TRACK2"}), kBadOutput, "",
                   kAsRead},
        // The long status, still waiting for its CR, is joined by "TRK" LF CR: a reply begun
        // before the status query went out answers no query, and nothing is decoded from it.
        // The long status would have meant series mode (TRACK1) and output on (OUT1). No status
        // reply came, so the progress window is left to the user.
        StatusCase{"TooShortStatusIsNeverDecodedFromTheLongerChunkBefore", BadStatus::Short,
                   psusim::OutputMode::Independent, kLinkQueries, "", "", kAsRead, true}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return info.param.name; });

// ---- Recall ------------------------------------------------------------------------------------

class RecallStatus : public FaultFixture
{
protected:
    void SetUp() override
    {
        StartRig();
        SupplyForLink(false);
        ControlState.OpCode = opIdle;
    }

    const std::vector<std::string> recallLines = Joined({"OUT0", "RCL2"}, kRecallQueries);
};

TEST_F(RecallStatus, UndecodableModeCodeIsQueriedAgainAndTheOutputByteReadFromItsOwnChunk)
{
    // The nine recall replies are answered, the repeated status query is not.
    rig->sim.EditFaults([](psusim::Faults &f) {
        f.badStatusMode = true;
        f.silentAfter = 9;
    });

    Recall("2");

    EXPECT_EQ(Lines(), Joined(recallLines, {"STATUS?"}));
    EXPECT_EQ(panel.status[2], kTrackError);
    EXPECT_EQ(panel.status[3], "");
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_EQ(panel.checkedRadio, 1);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(panel.RanCountdown());
}

TEST_F(RecallStatus, PersistentlyUndecodableModeCodeIsQueriedAgainOnlyBoundedTimes)
{
    // Every answer to the repeated query is undecodable too, and each is decoded nested in the
    // one before: the nesting must end by itself, and the recall with it.
    Apply(rig->sim, BadStatus::Mode);

    Recall("2");

    const auto lines = Lines();
    const auto statusQueries =
        static_cast<size_t>(std::count(lines.begin(), lines.end(), "STATUS?"));
    // The first query and one repeat per level of nesting allowed.
    EXPECT_EQ(statusQueries, 1u + kMaxNestedStatusQueries);
    EXPECT_EQ(Head(lines, recallLines.size()), recallLines);
    EXPECT_EQ(panel.status[2], kTrackError);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    SupplyRig::Serve(1500);
    EXPECT_EQ(Lines().size(), lines.size()) << "still querying";
}

TEST_F(RecallStatus, UndecodableOutputByteIsReportedAndLeavesTheProgressOpenUntilCancel)
{
    Apply(rig->sim, BadStatus::Output);

    Recall("2");

    EXPECT_EQ(Lines(), recallLines);
    EXPECT_EQ(panel.status[3], kOutputError);
    EXPECT_EQ(panel.exceptionBoxes, std::vector<std::string>{kBadOutput});
    EXPECT_FALSE(ControlState.OutputOn);
    // The failed conversion abandoned the recall before it closed its progress window.
    EXPECT_TRUE(panel.queryingVisible);
    EXPECT_FALSE(panel.mainEnabled);
    SupplyRig::Handle([] { QueryingCancelClick(); });
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    SupplyRig::Serve(500);
    EXPECT_EQ(Lines(), recallLines);
}

TEST_F(RecallStatus, TooShortStatusIsNeverDecodedFromTheLongerChunkBefore)
{
    // Poll with the output on until a status reporting it on has been routed, then switch off:
    // that status stays in the receive buffer beyond the recall's short replies.
    SupplyForPolling();
    SwitchOnAndPoll();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] {
        return std::any_of(chunks.begin(), chunks.end(),
                           [](const Chunk &c) { return c.bytes.rfind("TRK:0,1 OUT=1", 0) == 0; });
    }));
    SupplyRig::Handle([] { ToggleOutput(); });
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));
    SupplyRig::Serve(300);
    ASSERT_FALSE(ControlState.OutputOn);
    const size_t before = Lines().size();
    rig->sim.EditFaults([](psusim::Faults &f) {
        f.shortStatus = true;
        f.silentAfter = 9;
    });

    Recall("2");

    EXPECT_EQ(LinesFrom(before), Joined(recallLines, {"STATUS?"}));
    EXPECT_EQ(panel.status[2], kTrackError);
    EXPECT_EQ(panel.status[3], kOutputError);
    EXPECT_EQ(panel.exceptionBoxes, std::vector<std::string>{kNoValue});
    EXPECT_FALSE(ControlState.OutputOn) << "switched on from a stale output byte";
    EXPECT_EQ(panel.checkedRadio, 1);
    EXPECT_TRUE(panel.queryingVisible);
    SupplyRig::Serve(500);
    EXPECT_EQ(LinesFrom(before), Joined(recallLines, {"STATUS?"}));
}

} // namespace
