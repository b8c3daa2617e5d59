// SPDX-License-Identifier: GPL-3.0-or-later
// Reply reception and routing: counting, the link, monitor and recall tables, the status
// decoders, odd chunks, and bytes that are no reply at all.

#include "tests/control/ControlFixture.h"

#include <array>
#include <random>

namespace {

// Chunks of bytes are handed to the receive handler as the serial port would deliver them, and the
// tests check what the router makes of them. Bytes collect until a CR ends a reply; the reply is
// counted, and ReplyMode together with the new ReplyCount picks the field to fill, the progress
// step or the status decoding. A test therefore sets mode, count and OpCode, and StatusAnswerDue
// where a status is to be believed, before it delivers. Results are read from the panel, from
// ControlState and from the lines the supply received.
std::string C(const std::string &text)
{
    return ScriptedSupply::Chunk(text);
}
// Builds a whole status reply: code holds the two characters of the mode, output the one character
// of the output state. S("10", '1') reports parallel with the output on.
std::string S(const char *code, char output)
{
    return C(ScriptedSupply::Status(code, output));
}

// Delivery goes through RunHandler, so an exception thrown while routing ends up in
// panel.exceptionBoxes, where the tests look for it, and does not end the test itself.
void Deliver(const std::string &chunk)
{
    RunHandler(
        [&] { comm1ReceiveData(reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size()); });
}

// A marker that is no number, so a field that still holds it cannot be confused with one that took
// a reading.
const char *const kOld = "old";

class Router : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        ControlState.ModelIndex = 1;
        // Without this mode StepProgress would do nothing, and the rows that expect the bar at 10
        // could not tell a step from none.
        ControlState.ProgressMode = pmStep;
        for (int f = 1; f <= 8; ++f)
            Type(static_cast<Field>(f), kOld);
    }

    // Fields other than the one named hold what they held.
    void ExpectFields(int changed, const std::string &text)
    {
        // Field values 1 to 8 are Edit1 to Edit8. With changed at 0 no field matches, so all eight
        // must still hold the marker.
        for (int f = 1; f <= 8; ++f) {
            const std::string expected = f == changed ? text : kOld;
            EXPECT_EQ(panel.FieldText(static_cast<Field>(f)), expected) << "Edit" << f;
        }
    }
};

// What the router finds and what it is handed.
struct Given
{
    uint8_t mode;      // ReplyMode
    uint8_t count;     // ReplyCount
    uint8_t op;        // OpCode
    std::string chunk; // delivered as one receive event
};

// What it leaves.
struct Expected
{
    uint8_t count;         // ReplyCount
    int field;             // the one EditN set, 0 for none; the others keep what they held
    const char *fieldText; // what that field shows
    int progress;          // the progress bar's position
    uint8_t mode;          // ReplyMode
    std::string replyText; // ReplyText
};

// The count in Given is the one before the reply. The router adds one first and then looks up the
// new value, so a monitor row with count 5 tests position 6, which is Edit7. The same position in
// a recall is Edit2, because the two sequences ask in a different order.
struct RouteRow
{
    const char *name;
    Given given;
    Expected expected;
};

// Each row: its name;
//   Given{mode, count, op, chunk};
//   Expected{count, EditN set (0: none), its text, progress, mode, ReplyText}.
// clang-format off
const RouteRow kRouteRows[] = {
    {"monitorFirstReplySetsEdit1",
     Given{rmMonitor, 0,   opStartPoll,  C("1.234")},
     Expected{1,  1, "1.234",  0,  rmMonitor, "1.234"}},
    {"monitorReadoutSkippedWhileIdle",
     Given{rmMonitor, 0,   opIdle,       C("1.234")},
     Expected{1,  0, "",       0,  rmMonitor, "1.234"}},
    {"monitorNonNumberLeavesTheField",
     Given{rmMonitor, 1,   opStartPoll,  C("ERR")},
     Expected{2,  0, "",       0,  rmMonitor, "ERR"}},
    {"monitorVOUT2SetsEdit3",
     Given{rmMonitor, 2,   opStartPoll,  C("4.999")},
     Expected{3,  3, "4.999",  0,  rmMonitor, "4.999"}},
    {"monitorIOUT2SetsEdit4",
     Given{rmMonitor, 3,   opTypedISet1, C("0.051")},
     Expected{4,  4, "0.051",  0,  rmMonitor, "0.051"}},
    {"monitorVSET1SetsEdit5EvenWhileIdle",
     Given{rmMonitor, 4,   opIdle,       C("12.000")},
     Expected{5,  5, "12.000", 0,  rmMonitor, "12.000"}},
    {"monitorVSET2SetsEdit7",
     Given{rmMonitor, 5,   opStartPoll,  C("5.000")},
     Expected{6,  7, "5.000",  0,  rmMonitor, "5.000"}},
    {"monitorISET1SetsEdit6",
     Given{rmMonitor, 6,   opStartPoll,  C("1.000")},
     Expected{7,  6, "1.000",  0,  rmMonitor, "1.000"}},
    {"monitorISET2SetsEdit8",
     Given{rmMonitor, 7,   opStartPoll,  C("0.500")},
     Expected{8,  8, "0.500",  0,  rmMonitor, "0.500"}},
    {"monitorTenthReplyIgnored",
     Given{rmMonitor, 9,   opStartPoll,  C("1.0")},
     Expected{10, 0, "",       0,  rmMonitor, "1.0"}},
    {"monitorCountWrapsFrom255To0",
     Given{rmMonitor, 255, opStartPoll,  C("1.0")},
     Expected{0,  0, "",       0,  rmMonitor, "1.0"}},
    {"monitorTextKeptExactlyAsReceived",
     Given{rmMonitor, 0,   opStartPoll,  C(" 1.5 ")},
     Expected{1,  1, " 1.5 ",  0,  rmMonitor, " 1.5 "}},
    {"chunkWithoutCrWaitsForItsCr",
     Given{rmMonitor, 1,   opStartPoll,  "2.50"},
     Expected{1,  0, "",       0,  rmMonitor, ""}},
    {"twoBytesEndingInCrCount",
     Given{rmMonitor, 0,   opStartPoll,  "\n\r"},
     Expected{1,  0, "",       0,  rmMonitor, ""}},
    {"twoBytesEndingInLfDoNotCount",
     Given{rmMonitor, 0,   opStartPoll,  "\r\n"},
     Expected{0,  0, "",       0,  rmMonitor, ""}},
    {"loneCrIsNoReply",
     Given{rmMonitor, 0,   opStartPoll,  "\r"},
     Expected{0,  0, "",       0,  rmMonitor, ""}},
    {"loneLfWaitsForItsCr",
     Given{rmMonitor, 2,   opStartPoll,  "\n"},
     Expected{2,  0, "",       0,  rmMonitor, ""}},
    {"linkIdentityReplyUnused",
     Given{rmLink,    0,   opLinkQuery,  C("PSU DUAL 30V")},
     Expected{1,  0, "",       0,  rmLink,    "PSU DUAL 30V"}},
    {"linkVSET1SetsEdit5",
     Given{rmLink,    1,   opLinkQuery,  C("12.000")},
     Expected{2,  5, "12.000", 0,  rmLink,    "12.000"}},
    {"linkSetpointNonNumberStepsInstead",
     Given{rmLink,    1,   opLinkQuery,  C("ERR")},
     Expected{2,  0, "",       10, rmLink,    "ERR"}},
    {"linkVSET2SetsEdit7",
     Given{rmLink,    2,   opLinkQuery,  C("5.000")},
     Expected{3,  7, "5.000",  0,  rmLink,    "5.000"}},
    {"linkISET1SetsEdit6",
     Given{rmLink,    3,   opLinkQuery,  C("1.000")},
     Expected{4,  6, "1.000",  0,  rmLink,    "1.000"}},
    {"linkISET2SetsEdit8",
     Given{rmLink,    4,   opLinkQuery,  C("0.500")},
     Expected{5,  8, "0.500",  0,  rmLink,    "0.500"}},
    {"linkISET2NonNumberSteps",
     Given{rmLink,    4,   opLinkQuery,  C("")},
     Expected{5,  0, "",       10, rmLink,    ""}},
    {"linkVOUT1OnlySteps",
     Given{rmLink,    5,   opLinkQuery,  C("11.998")},
     Expected{6,  0, "",       10, rmLink,    "11.998"}},
    {"linkIOUT1OnlySteps",
     Given{rmLink,    6,   opLinkQuery,  C("0.102")},
     Expected{7,  0, "",       10, rmLink,    "0.102"}},
    {"linkVOUT2OnlySteps",
     Given{rmLink,    7,   opLinkQuery,  C("4.999")},
     Expected{8,  0, "",       10, rmLink,    "4.999"}},
    {"linkIOUT2OnlySteps",
     Given{rmLink,    8,   opLinkQuery,  C("0.051")},
     Expected{9,  0, "",       10, rmLink,    "0.051"}},
    {"linkEleventhReplyIgnored",
     Given{rmLink,    10,  opIdle,       C("1.0")},
     Expected{11, 0, "",       0,  rmLink,    "1.0"}},
    {"linkCountZeroIgnored",
     Given{rmLink,    255, opLinkQuery,  C("1.0")},
     Expected{0,  0, "",       0,  rmLink,    "1.0"}},
    {"recallVSET1SetsEdit5AndSteps",
     Given{rmRecall,  0,   opRecall,     C("12.000")},
     Expected{1,  5, "12.000", 10, rmRecall,  "12.000"}},
    {"recallVSET2SetsEdit7AndSteps",
     Given{rmRecall,  1,   opRecall,     C("5.000")},
     Expected{2,  7, "5.000",  10, rmRecall,  "5.000"}},
    {"recallISET1SetsEdit6AndSteps",
     Given{rmRecall,  2,   opRecall,     C("1.000")},
     Expected{3,  6, "1.000",  10, rmRecall,  "1.000"}},
    {"recallISET2SetsEdit8AndSteps",
     Given{rmRecall,  3,   opRecall,     C("0.500")},
     Expected{4,  8, "0.500",  10, rmRecall,  "0.500"}},
    {"recallVOUT1SetsEdit1AndSteps",
     Given{rmRecall,  4,   opRecall,     C("11.998")},
     Expected{5,  1, "11.998", 10, rmRecall,  "11.998"}},
    {"recallIOUT1SetsEdit2AndSteps",
     Given{rmRecall,  5,   opRecall,     C("0.102")},
     Expected{6,  2, "0.102",  10, rmRecall,  "0.102"}},
    {"recallVOUT2SetsEdit3AndSteps",
     Given{rmRecall,  6,   opRecall,     C("4.999")},
     Expected{7,  3, "4.999",  10, rmRecall,  "4.999"}},
    {"recallIOUT2SetsEdit4AndSteps",
     Given{rmRecall,  7,   opRecall,     C("0.051")},
     Expected{8,  4, "0.051",  10, rmRecall,  "0.051"}},
    {"recallNonNumberStillSteps",
     Given{rmRecall,  0,   opRecall,     C("ERR")},
     Expected{1,  0, "",       10, rmRecall,  "ERR"}},
    {"recallTenthReplyEndsRecallRouting",
     Given{rmRecall,  9,   opRecall,     C("1.0")},
     Expected{10, 0, "",       0,  rmNone,    "1.0"}},
    {"recallPartialChunkWaitsForItsCr",
     Given{rmRecall,  0,   opRecall,     "12."},
     Expected{0,  0, "",       0,  rmRecall,  ""}},
    {"noneIgnoresReplies",
     Given{rmNone,    3,   opStartPoll,  C("1.0")},
     Expected{4,  0, "",       0,  rmNone,    "1.0"}},
    {"unknownModeBehavesAsNone",
     Given{7,         4,   opStartPoll,  C("1.0")},
     Expected{5,  0, "",       0,  7,         "1.0"}},
};
// clang-format on

class Route : public Router, public ::testing::WithParamInterface<RouteRow>
{
};

// Runs one reply, or part of one, through the routing tables. The count is eight bits wide, so a
// row that starts at 255 lands on 0, a position that no table uses.
TEST_P(Route, ActsByModeAndCount)
{
    const RouteRow &row = GetParam();
    ControlState.ReplyMode = row.given.mode;
    ControlState.ReplyCount = row.given.count;
    ControlState.OpCode = row.given.op;
    // Set in all rows, including those whose chunk completes no reply. The check below then shows
    // that the arrival of bytes alone releases the guard, even for "12." or a lone CR.
    ControlState.AwaitingReply = true;
    Deliver(row.given.chunk);
    EXPECT_EQ(ControlState.ReplyCount, row.expected.count);
    ExpectFields(row.expected.field, row.expected.fieldText);
    EXPECT_EQ(panel.ProgressPosition(), row.expected.progress);
    EXPECT_EQ(ControlState.ReplyMode, row.expected.mode);
    EXPECT_EQ(ControlState.ReplyText, row.expected.replyText);
    EXPECT_FALSE(ControlState.AwaitingReply);
    // Routing these replies must send nothing back to the supply; the rows that lead to commands
    // are in the status tables.
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(panel.exceptionBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, Route, ::testing::ValuesIn(kRouteRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Shows how bytes are cut into replies whatever the bursts look like. A stray 0xff before "2.000"
// becomes part of that reply: it still counts as the second one, but it is no number, so Edit2
// keeps its text. A stray CR is dropped and does no harm, while 300 bytes without a CR are thrown
// away and not joined to the next reply.
TEST_F(Router, EveryCrEndsOneReplyRoutedOnceWhole)
{
    // Monitor mode from count 0: Edit1 and Edit2 take the first two replies.
    struct Row
    {
        // The chunks of a row arrive as separate receive events, in order; countAfter is the
        // number of replies they make together, as the count starts at 0.
        const char *name;
        std::vector<std::string> chunks;
        uint8_t countAfter;
        const char *edit1;
        const char *edit2;
    };
    const Row rows[] = {
        {"split over two bursts", {"1.0", "00\n\r"}, 1, "1.000", kOld},
        {"split at the terminator", {"1.000\n", "\r"}, 1, "1.000", kOld},
        {"two replies in one burst", {"1.000\n\r2.000\n\r"}, 2, "1.000", "2.000"},
        {"stray byte joins a reply", {"1.000\n\r\xff", "2.000\n\r"}, 2, "1.000", kOld},
        {"stray CR joins a reply", {"1.000\n\r\r", "2.000\n\r"}, 2, "1.000", "2.000"},
        {"stray byte alone", {"\xff", "1.000\n\r", "2.000\n\r"}, 2, kOld, "2.000"},
        {"noise too long for a reply", {std::string(300, 'A'), "1.000\n\r"}, 1, "1.000", kOld},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Bytes still waiting from the row before would join the first reply of this one.
        ControlState.RxPending.clear();
        Type(Field::Edit1, kOld);
        Type(Field::Edit2, kOld);
        ControlState.ReplyMode = rmMonitor;
        ControlState.ReplyCount = 0;
        ControlState.OpCode = opStartPoll;
        for (const std::string &chunk : row.chunks)
            Deliver(chunk);
        EXPECT_EQ(ControlState.ReplyCount, row.countAfter);
        EXPECT_EQ(panel.FieldText(Field::Edit1), row.edit1);
        EXPECT_EQ(panel.FieldText(Field::Edit2), row.edit2);
    }
}

// In monitor mode the supply is the one that decides: the panel adopts the mode and an output
// switched off at the supply, and no command goes back. A status that cannot be fully read, or
// that nothing asked for, must change nothing at all, not even the half that is readable.
TEST_F(Router, PolledStatusShowsWhatTheSupplyDidAndSendsNothing)
{
    struct Row
    {
        const char *name;
        std::string status;
        bool answersStatus;
        int radio;
        const char *caption;
        const char *trackCommand;
        const char *rightStatus;
    };
    // The radio number and the TRACK number are not the same: parallel is radio 2 with TRACK2, but
    // series is radio 3 with TRACK1. The first four rows are adopted; the other five expect
    // exactly the state set up at the top of the loop.
    const Row rows[] = {
        {"parallel at the supply", ScriptedSupply::Status("10", '1'), true, 2, "ON", "TRACK2", ""},
        {"series at the supply", ScriptedSupply::Status("11", '1'), true, 3, "ON", "TRACK1", ""},
        {"output off at the supply", ScriptedSupply::Status("01", '0'), true, 1, "OFF", "TRACK0",
         kOutputOffAtSupplyText},
        {"parallel and off", ScriptedSupply::Status("10", '0'), true, 2, "OFF", "TRACK2",
         kOutputOffAtSupplyText},
        {"no STATUS? asked for it", ScriptedSupply::Status("10", '0'), false, 1, "ON", "TRACK0",
         ""},
        {"too short", "TRK:1,0", true, 1, "ON", "TRACK0", ""},
        {"unknown mode code", ScriptedSupply::Status("00", '0'), true, 1, "ON", "TRACK0", ""},
        {"output byte no digit", ScriptedSupply::Status("10", 'x'), true, 1, "ON", "TRACK0", ""},
        {"control byte inside", "TRK:1,0\x01OUT=0", true, 1, "ON", "TRACK0", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts as independent with the output on, so what one row adopted cannot make
        // the next one pass.
        panel.checkedRadio = 1;
        panel.setpointEnabled = {{true, true, true, true, true}};
        panel.outputCaption = "ON";
        panel.status[3] = "";
        Type(Field::Edit1, "7.000");
        ControlState.TrackCommand = "TRACK0";
        ControlState.OutputOn = true;
        ControlState.PollEnabled = true;
        ControlState.ReplyMode = rmMonitor;
        // The next reply becomes the ninth of the cycle, the position where monitor mode reads the
        // status.
        ControlState.ReplyCount = 8;
        ControlState.OpCode = opStartPoll;
        // Position alone is not enough: with this false, a well-formed status at the right place
        // is still ignored.
        ControlState.StatusAnswerDue = row.answersStatus;
        Deliver(C(row.status));
        // The caption doubles as the expected output state, and the checks on mode, Edit1 and
        // OutputOn are derived from it.
        const bool off = std::string(row.caption) == "OFF";
        EXPECT_EQ(panel.checkedRadio, row.radio);
        // This setpoint can be used in independent mode only; both parallel and series lock it.
        EXPECT_EQ(panel.setpointEnabled[3], row.radio == 1);
        EXPECT_EQ(panel.outputCaption, row.caption);
        EXPECT_EQ(ControlState.OutputOn, !off);
        // With the output off there is nothing to monitor: the mode goes to rmNone and the old
        // reading is wiped so that it is not taken for a live one.
        EXPECT_EQ(ControlState.ReplyMode, off ? rmNone : rmMonitor);
        EXPECT_EQ(panel.FieldText(Field::Edit1), off ? "" : "7.000");
        EXPECT_EQ(ControlState.TrackCommand, row.trackCommand);
        EXPECT_EQ(panel.status[3], row.rightStatus);
        EXPECT_TRUE(Lines().empty());
        // The ninth reply can start the poll worker. It is switched off and stopped before the
        // next row, as a worker still running would act on the state being set up.
        ControlState.PollEnabled = false;
        StopPollWorker();
    }
}

// The supply switched its output off with a setpoint change still waiting for the poll: no poll
// is left to send it, so it goes out at once, as a change made with the output off does, and
// without waiting on the status query the reply being routed has just answered.
TEST_F(Router, ChangeWaitingWhenTheSupplySwitchesOffGoesOutAtOnce)
{
    ControlState.ModelIndex = 1;
    Type(Field::Edit5, "12.001");
    // Marks Edit5 as changed but not sent. The command takes its value from the field's text,
    // which is why "12.001" shows up in the line sent.
    ControlState.PendingSetpoint.Set(Field::Edit5, opSpinVSet1);
    ControlState.OutputOn = true;
    ControlState.PollEnabled = true;
    ControlState.ReplyMode = rmMonitor;
    ControlState.ReplyCount = 8;
    ControlState.OpCode = opSpinVSet1;
    // This guard is what makes a command wait for the previous reply. The status being routed is
    // that reply, so the guard must be down by the time the change is sent.
    ControlState.AwaitingReply = true; // armed by the cycle's STATUS?
    ControlState.StatusAnswerDue = true;
    Deliver(S("01", '0'));
    EXPECT_EQ(Lines(), std::vector<std::string>{"VSET1:12.001"});
    // The entry is taken out once the change is sent; if it stayed, the same change could go out
    // again.
    EXPECT_EQ(ControlState.PendingSetpoint.Of(Field::Edit5), opIdle);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(ControlState.OutputOn);
    // If the send had waited on the guard, the countdown would have started and the Messages
    // window would have come up.
    EXPECT_NE(ControlState.ProgressMode, pmCountdown);
    EXPECT_FALSE(panel.messagesVisible);
    StopPollWorker();
}

// The count goes from 8 to 9, the status position, and then back to 0, so that the first reply of
// the next cycle fills Edit1 again. Without the restart the count would run on past the table and
// the readings would no longer reach their fields.
TEST_F(Router, NinthMonitorReplyRestartsTheCountAndThePoll)
{
    ControlState.ReplyMode = rmMonitor;
    ControlState.ReplyCount = 8;
    ControlState.OpCode = opStartPoll;
    Deliver(S("01", '1'));
    EXPECT_EQ(ControlState.ReplyCount, 0);
    EXPECT_TRUE(PollWorkerAlive());
    ExpectFields(0, "");
}

TEST_F(Router, MonitorReadingDoesNotOverwriteASetpointStillToBeSentOrBeingTyped)
{
    // Rows: the field with a change pending, or being typed into, keeps the user's text; any
    // other field takes the reading.
    struct Row
    {
        // Edit1 can stand for none because no row's reply is routed to it, so marking it pending
        // or edited does not affect the outcome.
        Field pending; // Field::Edit1: none
        Field edited;  // Field::Edit1: none
        uint8_t countBefore;
        int field;
        const char *expected;
    };
    // The count leads to the field as in the monitor table: 4 becomes 5 and fills Edit5, 5 becomes
    // 6 and fills Edit7, 6 becomes 7 and fills Edit6, 7 becomes 8 and fills Edit8. Protection is
    // per field, so a pending VSET1 does not keep the VSET2 reading out.
    const Row rows[] = {
        {Field::Edit5, Field::Edit1, 4, 5, kOld},    // VSET1 reply, VSET1 change pending
        {Field::Edit8, Field::Edit1, 7, 8, kOld},    // ISET2 reply, ISET2 change pending
        {Field::Edit5, Field::Edit1, 5, 7, "9.999"}, // VSET2 reply, VSET1 change pending
        {Field::Edit5, Field::Edit7, 5, 7, kOld},    // VSET2 reply, VSET2 being typed
        {Field::Edit1, Field::Edit6, 6, 6, kOld},    // ISET1 reply, ISET1 being typed
        {Field::Edit1, Field::Edit6, 7, 8, "9.999"}, // ISET2 reply, ISET1 being typed
        {Field::Edit1, Field::Edit1, 4, 5, "9.999"}, // nothing pending or typed
    };
    for (const Row &row : rows) {
        for (int f = 1; f <= 8; ++f)
            Type(static_cast<Field>(f), kOld);
        // Pending changes are dropped first, or the one from the previous row would go on
        // protecting its field.
        ControlState.PendingSetpoint.ClearAll();
        // The operation is the same for every field, since only whether something is pending
        // matters here.
        ControlState.PendingSetpoint.Set(row.pending, opSpinVSet1);
        panel.edited[static_cast<size_t>(row.edited)] = true;
        ControlState.ReplyMode = rmMonitor;
        ControlState.ReplyCount = row.countBefore;
        ControlState.OpCode = opStartPoll;
        Deliver(C("9.999"));
        EXPECT_EQ(panel.FieldText(static_cast<Field>(row.field)), row.expected)
            << "count " << int(row.countBefore) << " field " << row.field;
    }
}

TEST_F(Router, NothingIsRoutedBeforeTheFirstLink)
{
    // The control state as at start, before any link: nine chunks of noise, then a status
    // reporting the output on, must neither fill a field nor switch anything.
    ControlState.Reset();
    supply.Start();
    // Nine replies would carry a running monitor cycle up to its status position, so noise of this
    // length is a real test of the state before a link.
    for (int i = 0; i < 9; ++i)
        Deliver(C("NOISE"));
    Deliver(S("01", '1'));
    Serve(100);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_FALSE(PollWorkerAlive());
    EXPECT_EQ(panel.outputCaption, "OFF");
    ExpectFields(0, "");
}

TEST_F(Router, StatusThatAnswersNoStatusQuerySwitchesNothing)
{
    // Rows: the link's and the recall's status position, reached by a chunk that came before
    // any "STATUS?" went out (a shifted reply, or noise).
    struct Row
    {
        uint8_t mode;
        uint8_t countBefore;
    };
    // The link reads the status as its tenth reply and the recall as its ninth, hence the counts 9
    // and 8.
    for (const Row row : {Row{rmLink, 9}, Row{rmRecall, 8}}) {
        ControlState.ReplyMode = row.mode;
        ControlState.ReplyCount = row.countBefore;
        ControlState.OutputOn = false;
        ControlState.StatusAnswerDue = false;
        // The chunk reports parallel with the output on, while the panel stands at independent and
        // off. Acting on either half would show up as a changed radio or a line sent.
        panel.checkedRadio = 1;
        Deliver(S("10", '1'));
        EXPECT_TRUE(Lines().empty()) << int(row.mode);
        EXPECT_FALSE(ControlState.OutputOn) << int(row.mode);
        EXPECT_EQ(panel.checkedRadio, 1) << int(row.mode);
        EXPECT_TRUE(panel.exceptionBoxes.empty()) << int(row.mode);
    }
}

// One status reply as the last step of a recall. panel2 is the message about the mode and panel3
// the one about the output state. In enabled, element 0 belongs to setpoint pair 1, as the panel
// counts its pairs from 1. progressAfter is 0 exactly when the mode code threw, and the test uses
// it that way too.
struct StatusRow
{
    const char *name;
    std::string chunk;
    int radioBefore;
    int radioAfter;
    std::vector<std::string> lines;
    std::array<bool, 4> enabled;
    const char *panel2;
    const char *panel3;
    uint8_t countAfter;
    const char *exceptionBox; // nullptr: none
    int progressAfter;
};

// Also the expected value where the mode does not change: the locks are only touched when a mode
// is selected, so a panel already in series keeps all four pairs as the test found them.
constexpr std::array<bool, 4> kAll = {true, true, true, true};
// Goes to Panel2 when the mode code is not numeric, the same case in which STATUS? is sent again.
const char *const kTrackError = "TRACK 出错重发!";
const char *const kOutputError = "输出 出错";

// clang-format off
const StatusRow kStatusRows[] = {
    {"code01KeepsIndependent", S("01", '0'), 1, 1, {}, kAll, "", "", 9, nullptr, 10},
    {"code01FromParallelSendsTrack0", S("01", '0'), 2, 1, {"TRACK0"}, kAll, "", "", 9, nullptr,
     10},
    {"code10SelectsParallel", S("10", '0'), 1, 2, {"TRACK2"}, {true, true, false, false}, "", "",
     9, nullptr, 10},
    {"code11SelectsSeries", S("11", '0'), 1, 3, {"TRACK1"}, {true, true, false, true}, "", "", 9,
     nullptr, 10},
    {"code11AlreadySeriesSendsNothing", S("11", '0'), 3, 3, {}, kAll, "", "", 9, nullptr, 10},
    {"code00ChangesNothing", S("00", '0'), 2, 2, {}, kAll, "", "", 9, nullptr, 10},
    {"code12ChangesNothing", S("12", '0'), 1, 1, {}, kAll, "", "", 9, nullptr, 10},
    {"blankThenOneIsIndependent", S(" 1", '0'), 2, 1, {"TRACK0"}, kAll, "", "", 9, nullptr, 10},
    {"oneThenBlankIsNoInteger", S("1 ", '0'), 2, 2, {}, kAll, "", "", 9,
     "'1 ' is not a valid integer value.", 0},
    {"onePointIsNoInteger", S("1.", '0'), 1, 1, {}, kAll, "", "", 9,
     "'1.' is not a valid integer value.", 0},
    {"lettersAskAgain", S("x1", '0'), 1, 1, {"STATUS?"}, kAll, kTrackError, "", 8, nullptr, 10},
    {"nulBytesAskAgain", C(std::string("TRK:\0,\0 OUT=0", 13)), 1, 1, {"STATUS?"}, kAll,
     kTrackError, "", 8, nullptr, 10},
    // The previous chunk was a longer status reply: its bytes are not decoded again.
    {"tooShortForTheModeAsksAgain", C("OK"), 1, 1, {"STATUS?"}, kAll, kTrackError, kOutputError,
     8, "'' is not a valid integer value.", 10},
    {"tooShortForTheOutputStateSwitchesNothing", C("TRK:0,1"), 1, 1, {}, kAll, "", kOutputError,
     9, "'' is not a valid integer value.", 10},
};
// clang-format on

class StatusDecoding : public Router, public ::testing::WithParamInterface<StatusRow>
{
};

// A mode code can fail in two ways. "x1" is not numeric, so the message is shown and STATUS? goes
// out again. "1 " passes as numeric but is no integer, so the conversion throws: no new query, no
// progress step, and the output state is not looked at.
TEST_P(StatusDecoding, RecallStatusSelectsTheModeOrAsksAgain)
{
    const StatusRow &row = GetParam();
    ControlState.ReplyMode = rmNone;
    // In rmNone this reply is received but acts on nothing. Its bytes are the trap for the short
    // rows: if "OK" were decoded together with what lies behind it, an old '1' could be read as
    // the output state.
    Deliver(S("11", '1')); // an earlier, longer reply left in the receive storage
    panel.checkedRadio = row.radioBefore;
    // Both panels start with the marker, so an expected empty text means that the decoding really
    // cleared them.
    panel.status[2] = panel.status[3] = kOld;
    ControlState.ReplyMode = rmRecall;
    ControlState.ReplyCount = 8;
    ControlState.OpCode = opRecall;
    ControlState.StatusAnswerDue = true; // the chunk answers the STATUS? sent
    Deliver(row.chunk);
    EXPECT_EQ(panel.checkedRadio, row.radioAfter);
    EXPECT_EQ(Lines(), row.lines);
    for (int pair = 1; pair <= 4; ++pair)
        EXPECT_EQ(panel.setpointEnabled[pair], row.enabled[pair - 1]) << "pair " << pair;
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel2), row.panel2);
    // The output state is reached only when the mode code did not fail to convert.
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), row.progressAfter ? row.panel3 : kOld);
    // After a repeated query the count is 8 and not 9: it is taken back by one, so that the answer
    // to the repeat arrives at the status position again.
    EXPECT_EQ(ControlState.ReplyCount, row.countAfter);
    EXPECT_EQ(panel.exceptionBoxes, row.exceptionBox ? std::vector<std::string>{row.exceptionBox}
                                                     : std::vector<std::string>{});
    // The step comes after the mode and does not depend on the output state: an output state that
    // fails to convert still leaves the bar at 10.
    EXPECT_EQ(panel.ProgressPosition(), row.progressAfter);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_FALSE(AbandonPending());
}

INSTANTIATE_TEST_SUITE_P(Rows, StatusDecoding, ::testing::ValuesIn(kStatusRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A status reporting the mode already shown sends nothing, and that mode is the one the supply
// holds from then on: a save with the output on restates it, not a mode from before. (A link's
// status with the output off still restates the output state with OUT0.)
TEST_F(Router, StatusReportingTheModeShownMakesItTheHeldMode)
{
    // The two sequences reach their status at different counts, so each brings its own count and
    // operation.
    const struct
    {
        uint8_t mode;
        uint8_t countBefore;
        uint8_t op;
    } sequences[] = {{rmLink, 9, opLinkQuery}, {rmRecall, 8, opRecall}};
    for (const auto &sequence : sequences) {
        SCOPED_TRACE(int(sequence.mode));
        panel.checkedRadio = 2;
        // The held command disagrees with the radio on purpose. The status reports parallel, which
        // the radio already shows, so the only visible effect is this text becoming TRACK2.
        ControlState.TrackCommand = "TRACK0";
        ControlState.ReplyMode = sequence.mode;
        ControlState.ReplyCount = sequence.countBefore;
        ControlState.OpCode = sequence.op;
        ControlState.StatusAnswerDue = true;
        Deliver(S("10", '0'));
        EXPECT_EQ(panel.checkedRadio, 2);
        EXPECT_EQ(ControlState.TrackCommand, "TRACK2");
        // rfind with position 0 tests whether the line starts with TRACK. Other lines are let
        // through because the link may send OUT0 here.
        for (const std::string &line : Lines())
            EXPECT_NE(line.rfind("TRACK", 0), 0u) << line;
    }
}

// One status reply and what it does to the output, used for both recall and link. panel3 is
// compared only by the recall test. exceptionBox is nullptr when no exception is expected.
struct OutputRow
{
    const char *name;
    bool onBefore;
    std::string chunk;
    std::vector<std::string> lines;
    bool onAfter;
    const char *panel3;
    const char *exceptionBox;
    bool pollStarted;
};

// clang-format off
const OutputRow kRecallOutputRows[] = {
    {"offReportedOffChangesNothing", false, S("01", '0'), {}, false, "", nullptr, false},
    {"onReportedOnChangesNothing", true, S("01", '1'), {}, true, "", nullptr, false},
    {"onReportedOffSwitchesOff", true, S("01", '0'), {"OUT0"}, false, "", nullptr, false},
    {"offReportedOnSwitchesOnAndPolls", false, S("01", '1'), {"OUT1"}, true, "", nullptr, true},
    {"otherDigitChangesNothing", false, S("01", '2'), {}, false, "", nullptr, false},
    {"letterIsReportedAndFailsToConvert", false, S("01", 'x'), {}, false, kOutputError,
     "'x' is not a valid integer value.", false},
    {"lonePointIsNumericButNoInteger", true, S("01", '.'), {}, true, "",
     "'.' is not a valid integer value.", false},
};
// clang-format on

class RecallOutputState : public Router, public ::testing::WithParamInterface<OutputRow>
{
};

// In a recall a command goes out only if the reported state differs from OutputOn: on and reported
// on sends nothing, on and reported off sends OUT0. A state other than 0 or 1 leaves the output
// alone. A lone point passes as numeric, so it gives no panel message, yet it still fails as an
// integer.
TEST_P(RecallOutputState, SwitchesOnlyWhenItDiffers)
{
    const OutputRow &row = GetParam();
    ControlState.OutputOn = row.onBefore;
    panel.status[3] = kOld;
    ControlState.ReplyMode = rmRecall;
    ControlState.ReplyCount = 8;
    ControlState.OpCode = opRecall;
    ControlState.StatusAnswerDue = true; // the chunk answers the STATUS? sent
    Deliver(row.chunk);
    // Noted before the worker is stopped, as it could not be seen afterwards. Stopping it here
    // also keeps it from adding its own queries to the lines checked next.
    const bool pollStarted = PollWorkerAlive();
    ControlState.PollEnabled = false;
    StopPollWorker();
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(ControlState.OutputOn, row.onAfter);
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), row.panel3);
    EXPECT_EQ(panel.exceptionBoxes, row.exceptionBox ? std::vector<std::string>{row.exceptionBox}
                                                     : std::vector<std::string>{});
    EXPECT_EQ(pollStarted, row.pollStarted);
    // Switching on hands the control state over from the recall to the monitor: the poll has its
    // own operation and reply mode.
    if (row.pollStarted) {
        EXPECT_EQ(ControlState.OpCode, opStartPoll);
        EXPECT_EQ(ControlState.ReplyMode, rmMonitor);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RecallOutputState, ::testing::ValuesIn(kRecallOutputRows),
                         [](const auto &info) { return std::string(info.param.name); });

// clang-format off
const OutputRow kLinkOutputRows[] = {
    {"onSwitchesOnAndPolls", false, S("01", '1'), {"OUT1"}, true, "", nullptr, true},
    {"offSwitchesOffEvenWhenOff", false, S("01", '0'), {"OUT0"}, false, "", nullptr, false},
    {"otherDigitChangesNothing", false, S("01", '7'), {}, false, "", nullptr, false},
    {"letterFailsToConvert", false, S("01", 'x'), {}, false, "",
     "'x' is not a valid integer value.", false},
    {"tooShortForTheOutputStateFailsToConvert", false, C("TRK:0,1"), {}, false, "",
     "'' is not a valid integer value.", false},
};
// clang-format on

class LinkStatus : public Router, public ::testing::WithParamInterface<OutputRow>
{
};

// A link restates the output state even when nothing differs, so a reported off sends OUT0
// although the output was off already. The order matters: closing the progress sets the operation
// to idle, so closing after the poll had started would wipe out opStartPoll.
TEST_P(LinkStatus, ClosesTheProgressThenAdoptsTheOutputState)
{
    const OutputRow &row = GetParam();
    ShowProgress();
    // Written straight into the panel, so it does not appear in the recorded positions. The status
    // then steps from 40 to 50 and the close goes to 0, which gives the history 50, 0.
    panel.progress = 40;
    ControlState.ReplyMode = rmLink;
    ControlState.ReplyCount = 9;
    ControlState.OpCode = opLinkQuery;
    ControlState.AwaitingReply = true;
    ControlState.StatusAnswerDue = true; // the chunk answers the STATUS? sent
    Deliver(row.chunk);
    const bool pollStarted = PollWorkerAlive();
    ControlState.PollEnabled = false;
    StopPollWorker();
    EXPECT_EQ(panel.positions, (std::vector<int>{50, 0}));
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_EQ(ControlState.ProgressMode, pmNone);
    // The guard must be down before the output command is sent, or that command would wait for a
    // reply that has already come.
    EXPECT_FALSE(ControlState.AwaitingReply);
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(ControlState.OutputOn, row.onAfter);
    EXPECT_EQ(panel.exceptionBoxes, row.exceptionBox ? std::vector<std::string>{row.exceptionBox}
                                                     : std::vector<std::string>{});
    EXPECT_EQ(pollStarted, row.pollStarted);
    // Idle is what the close leaves behind; only a poll started after it puts another operation in
    // place.
    EXPECT_EQ(ControlState.OpCode, row.pollStarted ? opStartPoll : opIdle);
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkStatus, ::testing::ValuesIn(kLinkOutputRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Router, BadLinkModeCodeIsNotAskedAgainBecauseTheLinkIsIdle)
{
    ControlState.ReplyMode = rmLink;
    ControlState.ReplyCount = 9;
    ControlState.OpCode = opLinkQuery;
    ControlState.StatusAnswerDue = true;
    // '?' makes the mode code non-numeric, while the output state '0' is still readable and is
    // acted on.
    Deliver(S("?1", '0'));
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel2), kTrackError);
    // No repeated STATUS?: closing the progress idled the control state. Then output off.
    EXPECT_EQ(Lines(), std::vector<std::string>{"OUT0"});
    // The count was back at 0 when the failed mode code took one off it, and in eight bits 0 - 1
    // wraps to 255. The next reply brings it to 0, a position the link table ignores.
    EXPECT_EQ(ControlState.ReplyCount, 255);
}

// The repeated query is answered while the first status is still being decoded. The count runs 8,
// 9, back to 8 for the repeat, and 9 again with its answer, which is routed completely before the
// outer call goes on to the output state.
TEST_F(Router, RecallReQueryDecodesNestedAndTheOuterCallReadsTheNewerChunk)
{
    // Only one answer is scripted, and it has a good mode code, so the repetition ends after one
    // round.
    supply.SetReplies("STATUS?", {ScriptedSupply::Status("10", '0')});
    supply.Start();
    ControlState.ReplyMode = rmRecall;
    ControlState.ReplyCount = 8;
    ControlState.OpCode = opRecall;
    // The first reply's output state says on; the re-queried one says off.
    ControlState.StatusAnswerDue = true;
    Deliver(S("x?", '1'));
    // TRACK2 comes from the nested reply. There is no OUT1, although the first chunk reported the
    // output on, because its bytes had been replaced by the time they were read.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"STATUS?", "TRACK2"}));
    EXPECT_EQ(panel.checkedRadio, 2);
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel2), "");
    EXPECT_EQ(ControlState.ReplyCount, 9);
    // Decoded twice, stepped twice; the output state read both times from the newer chunk.
    EXPECT_EQ(panel.ProgressPosition(), 20);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_EQ(supply.RepliesSent(), 1u);
    // The count is at 9, so this is the tenth reply, the one that ends recall routing.
    Deliver(C("1.0"));
    EXPECT_EQ(ControlState.ReplyMode, rmNone);
}

// The output state 'x' throws in the middle of routing. If the guard stayed set after that, the
// next command would wait for a reply that had already arrived and run into the timeout countdown.
TEST_F(Router, GuardIsClearedEvenWhenRoutingFails)
{
    ControlState.ReplyMode = rmRecall;
    ControlState.ReplyCount = 8;
    ControlState.OpCode = opRecall;
    ControlState.AwaitingReply = true;
    ControlState.StatusAnswerDue = true;
    Deliver(S("01", 'x'));
    EXPECT_EQ(panel.exceptionBoxes.size(), 1u);
    EXPECT_FALSE(ControlState.AwaitingReply);
}

TEST_F(Router, ChunkLargerThanTheReceiveStorageIsCut)
{
    ControlState.ReplyMode = rmMonitor;
    ControlState.ReplyCount = 0;
    ControlState.OpCode = opStartPoll;
    // The two terminator bytes are part of the size, so this reply fills the storage exactly to
    // its last byte.
    Deliver(std::string(kRxBufferSize - 2, '1') + "\n\r");
    EXPECT_EQ(ControlState.ReplyCount, 1);
    EXPECT_EQ(ControlState.ReplyText.size(), kRxBufferSize - 2);
    // Positions count from 0, so the CR sits at size - 1; reading one further gives an empty text
    // and not an error.
    EXPECT_EQ(RxChar(kRxBufferSize - 1), "\r");
    EXPECT_EQ(RxChar(kRxBufferSize), "");
    // Longer: only the first kRxBufferSize bytes are taken, and they end in no CR: no reply,
    // and far too long to be the start of one. The next reply is read clean.
    Deliver(std::string(3000, '2') + "\n\r");
    // Neither the count nor ReplyText moves, which shows that the cut chunk was not taken as a
    // reply.
    EXPECT_EQ(ControlState.ReplyCount, 1);
    EXPECT_EQ(ControlState.ReplyText, std::string(kRxBufferSize - 2, '1'));
    Deliver(C("3.5"));
    EXPECT_EQ(ControlState.ReplyCount, 2);
    EXPECT_EQ(ControlState.ReplyText, "3.5");
    EXPECT_EQ(panel.FieldText(Field::Edit2), "3.5");
}

// Each round sets a new mode and count but leaves the bytes received so far, so a reply can begin
// in one round and end in another. Whatever arrives, a field may hold only the marker or a number.
TEST_F(Router, RandomBytesNeverCorruptTheFields)
{
    // The seed is fixed and the generator is defined by the standard, so every run draws the same
    // numbers and a failure can be repeated.
    std::mt19937 random(20240611);
    const uint8_t modes[] = {rmLink, rmMonitor, rmRecall, rmNone};
    for (int i = 0; i < 2000; ++i) {
        // Rows that decode a status reply wait; they are covered by the tables above.
        const uint8_t mode = modes[random() % 4];
        uint8_t count = static_cast<uint8_t>(random() % 9);
        // In a recall, 8 is the count at which the next reply is taken as the status, so the round
        // starts at 0 instead.
        if (mode == rmRecall && count == 8)
            count = 0;
        ControlState.ReplyMode = mode;
        ControlState.ReplyCount = count;
        ControlState.OpCode = static_cast<uint8_t>(random() % 2 ? opStartPoll : opIdle);
        ControlState.PollEnabled = false;
        // Between 1 and 40 bytes, so a chunk is never empty and back() below is valid.
        std::string chunk(1 + random() % 40, '\0');
        for (char &c : chunk)
            c = static_cast<char>(random() % 256);
        if (chunk.back() == '\r' && (count == 8 || count == 9))
            chunk.back() = '\n';
        Deliver(chunk);
        // The limit is the storage less the two terminator bytes, the longest text that the size
        // test above gets through.
        EXPECT_LE(ControlState.ReplyText.size(), kRxBufferSize - 2);
        for (int f = 1; f <= 8; ++f) {
            const std::string text = panel.FieldText(static_cast<Field>(f));
            ASSERT_TRUE(text == kOld || IsNumber(text)) << "Edit" << f << " '" << text << "'";
        }
    }
    // Noise must not reach a conversion that throws, nor make the program send anything.
    EXPECT_TRUE(panel.exceptionBoxes.empty());
    EXPECT_TRUE(Lines().empty());
}

} // namespace
