// SPDX-License-Identifier: GPL-3.0-or-later
// One reply lost, doubled or split over two bursts during the link, the poll cycle and the
// recall: a reply goes into the row of the query it answers, so a copy goes nowhere, a lost one
// leaves its row unanswered (its field empty), and no later reply lands in a wrong row; a split
// one is routed once, whole.

#include "tests/faults/FaultFixture.h"
#include "tests/support/QuickCountdown.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace {

// The list in psusim's faults that the reply goes into.
using FaultList = std::vector<int> psusim::Faults::*;
namespace Fault {
constexpr FaultList Drop = &psusim::Faults::dropReplies;
constexpr FaultList Duplicate = &psusim::Faults::duplicateReplies;
constexpr FaultList Split = &psusim::Faults::splitReplies;
} // namespace Fault

void Inject(psusim::Simulator &sim, FaultList fault, int reply)
{
    sim.EditFaults([fault, reply](psusim::Faults &f) { (f.*fault).push_back(reply); });
}

using FieldTexts = std::vector<std::pair<Field, std::vector<std::string>>>;
using FieldText = std::vector<std::pair<Field, std::string>>;

// How one sequence ends under one fault, as the routing tables give it.
struct ShiftCase
{
    const char *name;
    FaultList fault;
    int reply;                          // numbered within the sequence, from 1
    FieldTexts writes;                  // texts each field received, in this order
    FieldText never;                    // texts a field never received
    std::vector<std::string> lines;     // every line psusim received
    std::string box;                    // the default error box, or empty for none
    std::string middleStatus;           // status panel 2 at the end
    std::vector<std::string> setpoints; // Edit5, Edit6, Edit7, Edit8 at the end
    std::vector<Field> unknown = {};    // setpoint fields whose held value is unknown at the end
};

void PrintTo(const ShiftCase &row, std::ostream *os)
{
    *os << row.name;
}

const std::string kNoValue = "'' is not a valid integer value.";
const std::string kTrackError = "TRACK 出错重发!";

class ShiftFixture : public FaultFixture, public ::testing::WithParamInterface<ShiftCase>
{
protected:
    // A split reply's second half must still stand apart from the next reply by more than the
    // 100 ms that ends a burst; a shorter pause inside the split leaves more of that margin to a
    // loaded machine.
    void StartRig()
    {
        psusim::SimulatorOptions options;
        options.burstGap = std::chrono::milliseconds(120);
        FaultFixture::StartRig(options);
    }

    void ExpectOutcome(const ShiftCase &row)
    {
        // A line written as a handler ends may still be on its way to psusim.
        SupplyRig::WaitUntil([&] { return Lines().size() >= row.lines.size(); }, 3000);
        SupplyRig::Serve(300);
        for (const auto &[field, texts] : row.writes)
            EXPECT_TRUE(FieldGot(field, texts));
        for (const auto &[field, text] : row.never)
            EXPECT_TRUE(FieldNeverGot(field, text));
        EXPECT_EQ(Lines(), row.lines);
        if (row.box.empty())
            EXPECT_TRUE(panel.exceptionBoxes.empty());
        else
            EXPECT_EQ(panel.exceptionBoxes, std::vector<std::string>{row.box});
        EXPECT_EQ(panel.status[2], row.middleStatus);
        const std::vector<std::string> setpoints = {
            panel.FieldText(Field::Edit5), panel.FieldText(Field::Edit6),
            panel.FieldText(Field::Edit7), panel.FieldText(Field::Edit8)};
        EXPECT_EQ(setpoints, row.setpoints);
        for (Field field : {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8}) {
            const bool unknown =
                std::find(row.unknown.begin(), row.unknown.end(), field) != row.unknown.end();
            EXPECT_EQ(ControlState.HeldSetpoint(field).has_value(), !unknown)
                << "Edit" << static_cast<int>(field);
        }
        EXPECT_TRUE(FieldsOnlyGotNumbers(row.unknown));
        EXPECT_TRUE(panel.errorBoxes.empty());
    }
};

// ---- Link --------------------------------------------------------------------------------------

// A dropped reply needs only to be seen running into the countdown's end, not its pace.
class LinkShift : public ShiftFixture
{
    QuickCountdown quickCountdown;
};

TEST_P(LinkShift, EachReplyLandsInItsOwnRow)
{
    const ShiftCase &row = GetParam();
    StartRig();
    SupplyForLink(false);
    Inject(rig->sim, row.fault, row.reply);

    Link();

    ExpectOutcome(row);
    const bool dropped = row.fault == Fault::Drop;
    EXPECT_EQ(panel.RanCountdown(), dropped);
    EXPECT_EQ(panel.messagesShown, dropped ? 1 : 0);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_FALSE(ControlState.OutputOn);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkShift,
    ::testing::Values(
        // The guard is armed on every link query: the next query runs into the countdown.
        // ISET2 keeps the text it had before the link, and the panel knows no value for it.
        ShiftCase{
            "DroppedISet2ReplySendsTheNextQueryIntoTheCountdown",
            Fault::Drop,
            5,
            {{Field::Edit5, {"12.345"}}, {Field::Edit7, {"6.000"}}, {Field::Edit6, {"1.500"}}},
            {{Field::Edit8, "0.250"}},
            Head(kLinkQueries, 5),
            "",
            "",
            {"12.345", "1.500", "6.000", "0.000"},
            {Field::Edit8}},
        // The copy of VSET1's reply arrives before VSET2 is asked: it answers nothing and goes
        // nowhere. Every later reply lands in its own row and the status is decoded.
        ShiftCase{"DuplicatedVSet1ReplyIsDroppedAndTheLinkReadsEveryRow",
                  Fault::Duplicate,
                  2,
                  {{Field::Edit5, {"12.345"}},
                   {Field::Edit7, {"6.000"}},
                   {Field::Edit6, {"1.500"}},
                   {Field::Edit8, {"0.250"}}},
                  {{Field::Edit7, "12.345"}, {Field::Edit6, "6.000"}, {Field::Edit8, "1.500"}},
                  Joined(kLinkQueries, {"OUT0"}),
                  "",
                  "",
                  {"12.345", "1.500", "6.000", "0.250"}},
        // A reply split over two bursts is routed once, whole: no half of it lands in a row.
        ShiftCase{"SplitVSet2ReplyIsRoutedOnceWhole",
                  Fault::Split,
                  3,
                  {{Field::Edit5, {"12.345"}},
                   {Field::Edit7, {"6.000"}},
                   {Field::Edit6, {"1.500"}},
                   {Field::Edit8, {"0.250"}}},
                  {{Field::Edit5, "6"}, {Field::Edit7, "00"}, {Field::Edit7, "6"}},
                  Joined(kLinkQueries, {"OUT0"}),
                  "",
                  "",
                  {"12.345", "1.500", "6.000", "0.250"}},
        // The status arrives in two bursts and is decoded from the whole reply: no error, no
        // repeated query, the output state it reports is applied.
        ShiftCase{"SplitStatusReplyIsDecodedWhole",
                  Fault::Split,
                  10,
                  {{Field::Edit5, {"12.345"}},
                   {Field::Edit7, {"6.000"}},
                   {Field::Edit6, {"1.500"}},
                   {Field::Edit8, {"0.250"}}},
                  {},
                  Joined(kLinkQueries, {"OUT0"}),
                  "",
                  "",
                  {"12.345", "1.500", "6.000", "0.250"}}),
    [](const ::testing::TestParamInfo<ShiftCase> &info) { return info.param.name; });

// ---- Poll cycle --------------------------------------------------------------------------------

// Poll replies in order: VOUT1 7.000, IOUT1 0.700, VOUT2 3.000, IOUT2 0.300, VSET1 7.000,
// VSET2 9.000, ISET1 2.000, ISET2 0.300, then the status.
class MonitorShift : public FaultFixture
{
protected:
    void SetUp() override
    {
        StartRig();
        SupplyForPolling();
    }

    void ExpectFieldsRead(const std::vector<std::string> &texts)
    {
        const Field order[] = {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4,
                               Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8};
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(panel.FieldText(order[i]), texts[i]) << "Edit" << i + 1;
    }
};

const std::vector<std::string> kPolledFields = {"7.000", "0.700", "3.000", "0.300",
                                                "7.000", "2.000", "9.000", "0.300"};

TEST_F(MonitorShift, DroppedFirstReplyOfALaterCycleSendsTheNextQueryIntoTheCountdown)
{
    QuickCountdown quickCountdown;
    Inject(rig->sim, Fault::Drop, static_cast<int>(kPollQueries.size()) + 1);
    SwitchOnAndPoll();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.messagesVisible; }, 25000));

    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(PollLines(), Joined(kPollQueries, {"VOUT1?"}));
    ExpectFieldsRead(kPolledFields);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));
    EXPECT_EQ(PollLines().size(), kPollQueries.size() + 1);
    EXPECT_TRUE(FieldsOnlyGotNumbers());
}

TEST_F(MonitorShift, DroppedReplyAfterASetpointChangeStillRunsIntoTheCountdown)
{
    QuickCountdown quickCountdown;
    Inject(rig->sim, Fault::Drop, 3);
    SwitchOnAndPoll();
    ASSERT_TRUE(rig->WaitForLine("VOUT1?"));
    // The spinner lands on the supply's own 2.000 A; the poll queries still arm the guard.
    SetField(Field::Edit6, "1.999");
    SupplyRig::Handle([] { StepSetpoint(Field::Edit6, true); });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.messagesVisible; }, 25000));
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));

    // VOUT2's reply is missing: IOUT2 is never sent, and no later reply lands in a wrong row.
    EXPECT_EQ(PollLines(), (std::vector<std::string>{"VOUT1?", "ISET1:2.", "IOUT1?", "VOUT2?"}));
    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 1);
    EXPECT_TRUE(FieldGot(Field::Edit1, {"7.000"}));
    EXPECT_TRUE(FieldGot(Field::Edit2, {"0.700"}));
    EXPECT_TRUE(panel.WritesTo(Field::Edit3).empty());
    EXPECT_TRUE(FieldsOnlyGotNumbers());
}

TEST_F(MonitorShift, DuplicatedReplyIsDroppedAndTheCycleKeepsItsRows)
{
    Inject(rig->sim, Fault::Duplicate, 1);
    SwitchOnAndPoll();
    // The copy of VOUT1's reply arrives before IOUT1 is asked: it goes nowhere, and the cycle
    // runs to its status query.
    const size_t twoCycles = 2 * kPollQueries.size();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= twoCycles; }, 20000));

    // Each field in query order, with the reply a shift by one row would have brought it.
    const std::vector<std::pair<Field, const char *>> shifted = {
        {Field::Edit2, "7.000"}, {Field::Edit3, "0.700"}, {Field::Edit4, "3.000"},
        {Field::Edit5, "0.300"}, {Field::Edit7, "7.000"}, {Field::Edit6, "9.000"},
        {Field::Edit8, "2.000"}};
    for (const auto &[field, text] : shifted)
        EXPECT_TRUE(FieldNeverGot(field, text));
    EXPECT_EQ(Head(PollLines(), twoCycles), Joined(kPollQueries, kPollQueries));
    ExpectFieldsRead(kPolledFields);
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_TRUE(FieldsOnlyGotNumbers());
}

TEST_F(MonitorShift, SplitReplyIsRoutedOnceWhole)
{
    Inject(rig->sim, Fault::Split, 5);
    SwitchOnAndPoll();
    // VSET1's reply comes as "7.0" and "00" LF CR: the first half waits for the second, and the
    // whole reply is VSET1's. Neither half is written into a field.
    ASSERT_TRUE(
        SupplyRig::WaitUntil([&] { return PollLines().size() > 2 * kPollQueries.size(); }, 20000))
        << ChunkLog();

    EXPECT_TRUE(FieldGot(Field::Edit4, {"0.300"}));
    EXPECT_TRUE(FieldNeverGot(Field::Edit4, "7"));
    EXPECT_TRUE(FieldNeverGot(Field::Edit5, "00"));
    EXPECT_TRUE(FieldGot(Field::Edit5, {"7.000"}));
    EXPECT_EQ(Head(PollLines(), 2 * kPollQueries.size()), Joined(kPollQueries, kPollQueries));
    ExpectFieldsRead(kPolledFields);
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_TRUE(FieldsOnlyGotNumbers());
}

// ---- Recall ------------------------------------------------------------------------------------

class RecallShift : public ShiftFixture
{
};

// Slot 2 of psusim: channel 1 at 2 V / 0.2 A, channel 2 at 4 V / 0.4 A; the output is off, so
// the measured values read 0.000.
TEST_P(RecallShift, EachReplyLandsInItsOwnRow)
{
    const ShiftCase &row = GetParam();
    StartRig();
    SupplyForLink(false);
    ControlState.OpCode = opIdle;
    Inject(rig->sim, row.fault, row.reply);

    Recall("2");

    ExpectOutcome(row);
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_TRUE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(ControlState.OutputOn);
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
        EXPECT_EQ(panel.FieldText(f), "");
}

const std::vector<std::string> kRecallLines = Joined({"OUT0", "RCL2"}, kRecallQueries);

INSTANTIATE_TEST_SUITE_P(
    Faults, RecallShift,
    ::testing::Values(
        // Recall queries arm no guard. VSET2's reply never comes: its field is emptied and its
        // value unknown, ISET1's reply, which follows the next query, lands in ISET1's row, and
        // so on; the status is decoded.
        ShiftCase{"DroppedVSet2ReplyLeavesItsFieldEmptyAndTheRestInTheirRows",
                  Fault::Drop,
                  2,
                  {{Field::Edit5, {"2.000"}},
                   {Field::Edit7, {""}},
                   {Field::Edit6, {"0.200"}},
                   {Field::Edit8, {"0.400"}}},
                  {{Field::Edit7, "0.200"}, {Field::Edit6, "0.400"}, {Field::Edit8, "0.000"}},
                  kRecallLines,
                  "",
                  "",
                  {"2.000", "0.200", "", "0.400"},
                  {Field::Edit7}},
        // The copy of VSET1's reply answers nothing and goes nowhere.
        ShiftCase{"DuplicatedVSet1ReplyIsDroppedAndTheRecallReadsEveryRow",
                  Fault::Duplicate,
                  1,
                  {{Field::Edit5, {"2.000"}},
                   {Field::Edit7, {"4.000"}},
                   {Field::Edit6, {"0.200"}},
                   {Field::Edit8, {"0.400"}}},
                  {{Field::Edit7, "2.000"}, {Field::Edit6, "4.000"}, {Field::Edit1, "0.400"}},
                  kRecallLines,
                  "",
                  "",
                  {"2.000", "0.200", "4.000", "0.400"}},
        // Split replies are routed once, whole: the recall reads every row as a clean one.
        ShiftCase{"SplitFirstReplyIsRoutedOnceWhole",
                  Fault::Split,
                  1,
                  {{Field::Edit5, {"2.000"}},
                   {Field::Edit7, {"4.000"}},
                   {Field::Edit6, {"0.200"}},
                   {Field::Edit8, {"0.400"}}},
                  {{Field::Edit5, "2"}, {Field::Edit5, "00"}},
                  kRecallLines,
                  "",
                  "",
                  {"2.000", "0.200", "4.000", "0.400"}},
        ShiftCase{"SplitStatusReplyIsDecodedWholeAndNotQueriedAgain",
                  Fault::Split,
                  9,
                  {{Field::Edit5, {"2.000"}},
                   {Field::Edit7, {"4.000"}},
                   {Field::Edit6, {"0.200"}},
                   {Field::Edit8, {"0.400"}}},
                  {},
                  kRecallLines,
                  "",
                  "",
                  {"2.000", "0.200", "4.000", "0.400"}}),
    [](const ::testing::TestParamInfo<ShiftCase> &info) { return info.param.name; });

} // namespace
