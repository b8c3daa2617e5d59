// SPDX-License-Identifier: GPL-3.0-or-later
// *OPC?, *WAI and MEAS: answered once the client's settings have left the port, a measurement
// from a poll cycle begun after that; FETC at once from the latest sample, unless it is stale.

#include "control/SampleAssembly.h"
#include "tests/remote/dispatch/DispatchRig.h"
#include "tests/support/QuickCountdown.h"
#include "tests/support/WindowHandlers.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

const char *const kOutputOff = "-221,\"Settings conflict; output off\"";
const char *const kStale = "-230,\"Data corrupt or stale\"";

class Polling : public DispatchRig
{
protected:
    void SetUp() override
    {
        DispatchRig::SetUp();
        Link(true);
        // The link state draws 1.2345 A from channel 1 into the 10 ohm load: constant voltage.
        ASSERT_TRUE(PollWorkerAlive());
    }

    // The tap as it stood when each of the client's replies arrived.
    void NoteWireAtReplies(TestClient &client)
    {
        client.onReply = [this](const std::string &) { wireAtReply.push_back(Tapped()); };
    }

    std::vector<std::vector<std::string>> wireAtReply;
};

bool Holds(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(Polling, OperationCompleteAnswersOnlyOnceADeferredSetpointIsOnTheWire)
{
    TestClient &client = Connect();
    NoteWireAtReplies(client);
    const std::string reply = Ask(client, "VOLT 5;*OPC?");
    EXPECT_EQ(reply, "1");
    ASSERT_EQ(wireAtReply.size(), 1u);
    EXPECT_TRUE(Holds(wireAtReply[0], "VSET1:5.")) << Joined(wireAtReply[0]);
    EXPECT_EQ(ControlState.PendingSetpoint.Of(Field::Edit5), opIdle);
}

TEST_F(Polling, WaitHoldsTheClientsNextCommandsButNotOtherClients)
{
    TestClient &a = Connect();
    TestClient &b = Connect();
    NoteWireAtReplies(a);
    bool pendingAtB = false;
    size_t aRepliesAtB = 1;
    b.onReply = [&](const std::string &) {
        pendingAtB = ControlState.PendingSetpoint.Of(Field::Edit7) != opIdle;
        aRepliesAtB = a.replies.size();
    };
    Send(a, "SOUR2:VOLT 4;*WAI;*IDN?");
    // b is not held back by a's wait: its answer comes while a's setpoint still waits.
    EXPECT_EQ(Ask(b, "SOUR2:VOLT?"), "6.000");
    EXPECT_TRUE(pendingAtB);
    EXPECT_EQ(aRepliesAtB, 0u);
    ASSERT_TRUE(WaitReplies(a, 1));
    EXPECT_EQ(a.replies[0].rfind("psupanel,", 0), 0u) << a.replies[0];
    EXPECT_TRUE(Holds(wireAtReply[0], "VSET2:4.")) << Joined(wireAtReply[0]);
}

TEST_F(Polling, OperationCompleteSetsItsEventBitOnceTheSettingsLeft)
{
    TestClient &client = Connect();
    Send(client, "CURR 0.9;*OPC");
    EXPECT_EQ(Ask(client, "*ESR?"), "0") << "the setpoint waits for the poll";
    ASSERT_TRUE(WaitForTapped("ISET1:0.9"));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Ask(client, "*ESR?") == "1"; }));
}

TEST_F(Polling, MeasureAfterASettingReadsItsEffect)
{
    TestClient &client = Connect();
    // A reading from before the setting is there to be fetched.
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Ask(client, "FETC:VOLT?") == "12.345"; }));
    Send(client, "*CLS"); // the asks before the first sample found nothing current
    EXPECT_EQ(Ask(client, "VOLT 5;MEAS:VOLT?"), "5.000");
    EXPECT_EQ(Ask(client, "SOUR2:VOLT 2;:MEAS:CURR? CH2"), "0.200");
    EXPECT_EQ(Ask(client, "MEAS:POW? (@1)"), "2.500");
    EXPECT_EQ(Ask(client, "FETC:VOLT?;:FETC:CURR? CH2"), "5.000;0.200");
    EXPECT_EQ(Ask(client, "VOUT1?"), "5.000");
    EXPECT_EQ(Ask(client, "IOUT2?"), "0.200");
    EXPECT_TRUE(Errors(client).empty());
}

// The test "began after" rests on this number: it is that of the query the cycle began with.
TEST_F(Polling, ASampleKnowsTheNumberOfItsCyclesFirstQuery)
{
    std::vector<std::pair<uint64_t, uint64_t>> numbers; // the sample's, the tap's latest
    const int id = AddSampleObserver([&](const TSample &sample) {
        const auto starts = CycleStarts();
        numbers.emplace_back(sample.firstQuery, starts.empty() ? 0 : starts.back());
    });
    const bool sampled = SupplyRig::WaitUntil([&] { return numbers.size() >= 2; });
    RemoveSampleObserver(id);
    ASSERT_TRUE(sampled);
    for (const auto &[sample, tapped] : numbers)
        EXPECT_EQ(sample, tapped);
    EXPECT_GT(numbers[1].first, numbers[0].first);
}

TEST_F(Polling, MeasureEndsWithTheOutputSwitchedOffMeanwhile)
{
    TestClient &client = Connect();
    Send(client, "VOLT 5;MEAS:VOLT?");
    // The setting has left; the cycle the measurement waits for has not begun.
    ASSERT_TRUE(WaitForTapped("VSET1:5."));
    SupplyRig::Handle([] { ToggleOutput(); });
    ASSERT_TRUE(WaitReplies(client, 1));
    EXPECT_EQ(client.replies[0], "9.91E+37");
    EXPECT_EQ(Errors(client), std::vector<std::string>{kOutputOff});
}

TEST_F(Polling, MeasureEndsWithTheSupplyLost)
{
    TestClient &client = Connect();
    Send(client, "VOLT 5;MEAS:VOLT?");
    ASSERT_TRUE(WaitForTapped("VSET1:5."));
    SupplyRig::Handle([] { LoseDevice("COM1"); });
    ASSERT_TRUE(WaitReplies(client, 1));
    EXPECT_EQ(client.replies[0], "9.91E+37");
    EXPECT_EQ(Errors(client), std::vector<std::string>{"-240,\"Hardware error; not linked\""});
    EXPECT_EQ(Ask(client, "FETC:VOLT?"), "9.91E+37") << "nothing read before the loss is current";
    EXPECT_EQ(Ask(client, "STATUS?"), "9.91E+37");
}

TEST_F(Polling, MeasureWithoutACycleInTimeIsStale)
{
    // No cycle can begin, and end, after the measurement within a millisecond.
    dispatcher->SetDeadlines(remote::kBusyDeadlineMs, 1);
    TestClient &client = Connect();
    EXPECT_EQ(Ask(client, "MEAS:VOLT?"), "9.91E+37");
    EXPECT_EQ(Errors(client), std::vector<std::string>{kStale});
}

TEST_F(Polling, FetchTurnsStaleOnceTheReadingIsOld)
{
    QuickCountdown quickCountdown;
    TestClient &client = Connect();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Ask(client, "FETC:VOLT?") == "12.345"; }));
    Send(client, "*CLS");
    EXPECT_EQ(Ask(client, "STATUS?"), "TRK:0,1 OUT=1");
    // The supply falls silent with the output on: no further sample, the readouts stay.
    rig.sim.EditFaults([](psusim::Faults &f) { f.silent = true; });
    const auto silent = Clock::now();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Ask(client, "FETC:VOLT?") == "9.91E+37"; },
                                     kReadingStaleMs + 15000));
    EXPECT_GE(Clock::now() - silent, std::chrono::milliseconds(kReadingStaleMs - 3000))
        << "stale only once no cycle has read it for a while";
    EXPECT_EQ(Ask(client, "STATUS?"), "9.91E+37");
    const auto errors = Errors(client);
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors.back(), kStale);
}

// What the panel no longer shows as current is no answer: the readouts are emptied as the output
// goes off, and the status it last read says an output or a mode the panel has since changed.
struct StaleRow
{
    const char *name;
    const char *change;
    std::vector<std::string> queries;
};

const StaleRow kStaleRows[] = {
    {"OutputSwitchedOff", "OUTP OFF", {"STATUS?", "FETC:VOLT?", "VOUT1?", "IOUT2?", "FETC:POW?"}},
    {"ModeChangedWithTheOutputOn", "OUTP:MODE PAR", {"STATUS?", "FETC:CURR?", "VOUT2?"}},
    {"ModeChangedWithTheOutputOff", "OUTP OFF;:OUTP:MODE SER", {"STATUS?"}},
    {"Saved", "*SAV 2", {"STATUS?", "FETC:VOLT?"}},
};

void PrintTo(const StaleRow &row, std::ostream *os)
{
    *os << row.name;
}

class NoLongerShown : public Polling, public ::testing::WithParamInterface<StaleRow>
{
};

TEST_P(NoLongerShown, AnswersNotANumberAndStale)
{
    const StaleRow &row = GetParam();
    TestClient &client = Connect();
    // A whole cycle read: its sample and its status are current.
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Ask(client, "FETC:VOLT?") == "12.345"; }));
    Send(client, "*CLS");
    EXPECT_EQ(Ask(client, "STATUS?"), "TRK:0,1 OUT=1");
    Send(client, row.change);
    EXPECT_EQ(Ask(client, "*OPC?").substr(0, 1), "1");
    ASSERT_FALSE(ControlState.OutputOn);
    Send(client, "*CLS");
    for (const std::string &query : row.queries) {
        EXPECT_EQ(Ask(client, query), "9.91E+37") << query;
        EXPECT_EQ(Errors(client), std::vector<std::string>{kStale}) << query;
    }
    // What the panel holds now is answered.
    EXPECT_EQ(Ask(client, "OUTP?"), "0");
}

INSTANTIATE_TEST_SUITE_P(Changes, NoLongerShown, ::testing::ValuesIn(kStaleRows),
                         [](const ::testing::TestParamInfo<StaleRow> &info) {
                             return info.param.name;
                         });

TEST_F(Polling, StatusReadAfterTheChangeIsAnsweredAgainAndNotBefore)
{
    TestClient &client = Connect();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Ask(client, "STATUS?") == "TRK:0,1 OUT=1"; }));
    EXPECT_EQ(Ask(client, "OUTP OFF;*OPC?;:OUTP ON"), "1");
    ASSERT_TRUE(ControlState.OutputOn);
    // The status read before the switch-off says "on" too, but of the stretch before: the new
    // cycle asks STATUS? last, seconds from now.
    Send(client, "*CLS");
    EXPECT_EQ(Ask(client, "STATUS?"), "9.91E+37");
    EXPECT_EQ(Errors(client), std::vector<std::string>{kStale});
    // Once a cycle of the new stretch has read the status and the readings, both are answered.
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Ask(client, "FETC:VOLT?") == "12.345"; }));
    EXPECT_EQ(Ask(client, "STATUS?"), "TRK:0,1 OUT=1");
}

class OutputOff : public DispatchRig
{
};

TEST_F(OutputOff, MeasureRefusesAndFetchHasNothing)
{
    TestClient &client = Connect();
    EXPECT_EQ(Ask(client, "MEAS:VOLT?"), "9.91E+37");
    EXPECT_EQ(Errors(client), std::vector<std::string>{"-240,\"Hardware error; not linked\""});
    Link(false);
    EXPECT_EQ(Ask(client, "MEAS:CURR?;*OPC?"), "9.91E+37;1");
    EXPECT_EQ(Ask(client, "FETC:VOLT?"), "9.91E+37");
    EXPECT_EQ(Ask(client, "VOUT1?"), "9.91E+37");
    EXPECT_EQ(Errors(client), (std::vector<std::string>{kOutputOff, kStale, kStale}));
}

} // namespace
