// SPDX-License-Identifier: GPL-3.0-or-later
// What the user sets is what the supply gets, and nothing reaches it unasked, against psusim
// through the real serial component: two setpoints changed within one poll step, texts beyond
// the model's limits (never sent: the spinner steps from the supply's value), bytes before the
// first link, a poll worker descheduled after its last byte, and a port closed right after a
// line was handed to it.

#include "tests/faults/FaultFixture.h"
#include "tests/support/WindowHandlers.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace {

class SetpointIntegrity : public FaultFixture
{
protected:
    void SetUp() override
    {
        StartRig();
        SupplyForPolling();
    }

    // Output on, and the first cycle's setpoint readings shown.
    void PollUntilSetpointsShown()
    {
        SwitchOnAndPoll();
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 9; }));
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.FieldText(Field::Edit8) == "0.300"; }));
    }

    // first and second reached psusim in one flush: one right after the other, no query
    // between them.
    bool OneAfterTheOther(const std::string &first, const std::string &second) const
    {
        const std::vector<std::string> lines = Lines();
        const auto at = std::find(lines.begin(), lines.end(), first);
        return at != lines.end() && at + 1 != lines.end() && *(at + 1) == second;
    }

    // Every setpoint line psusim received holds a number within 0..32 V or 0..3.2 A (model 1).
    ::testing::AssertionResult NothingBeyondTheLimits() const
    {
        for (const std::string &line : Lines()) {
            const bool voltage = line.rfind("VSET", 0) == 0;
            const bool current = line.rfind("ISET", 0) == 0;
            const auto colon = line.find(':');
            if ((!voltage && !current) || colon == std::string::npos)
                continue;
            const double value = std::strtod(line.c_str() + colon + 1, nullptr);
            if (value < 0 || value > (voltage ? 32.0 : 3.2))
                return ::testing::AssertionFailure() << line << " reached the supply";
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(SetpointIntegrity, TwoSpinnerClicksWithinOneStepBothReachTheSupplyAndStay)
{
    PollUntilSetpointsShown();
    // The two clicks are made 20 ms apart right after a query, so that both changes are
    // pending at the flush ending its pause. On a machine slow enough for that flush to come
    // between them, they went out in two pauses, which proves nothing here: the pair is
    // clicked again.
    std::string first, second;
    bool withinOnePause = false;
    for (int attempt = 0; attempt < 5 && !withinOnePause; ++attempt) {
        const size_t before = PollLines().size();
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() > before; }));
        SupplyRig::Handle([] { StepSetpoint(Field::Edit5, true); });
        first = "VSET1:" + panel.FieldText(Field::Edit5);
        SupplyRig::Serve(20);
        SupplyRig::Handle([] { StepSetpoint(Field::Edit7, true); });
        second = "VSET2:" + panel.FieldText(Field::Edit7);
        ASSERT_TRUE(rig->WaitForLine(first));
        ASSERT_TRUE(rig->WaitForLine(second));
        withinOnePause = OneAfterTheOther(first, second);
    }
    ASSERT_TRUE(withinOnePause) << "no pair of clicks fell within one pause";
    const auto millivolts = [](const std::string &line) {
        return static_cast<int>(std::lround(std::stod(line.substr(line.find(':') + 1)) * 1000));
    };
    ASSERT_TRUE(SupplyRig::WaitUntil([&] {
        const auto state = rig->sim.State();
        return state.channels[0].millivolts == millivolts(first) &&
               state.channels[1].millivolts == millivolts(second);
    }));

    // A whole cycle later the readback agrees with what the user set.
    const size_t flushed = PollLines().size();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= flushed + 18; }, 20000));
    EXPECT_EQ("VSET1:" + panel.FieldText(Field::Edit5), first);
    EXPECT_EQ("VSET2:" + panel.FieldText(Field::Edit7), second);
    EXPECT_TRUE(FieldNeverGot(Field::Edit5, "6.999"));
    EXPECT_EQ(rig->CountLines(first), 1u);
    EXPECT_EQ(rig->CountLines(second), 1u);
}

struct BeyondCase
{
    const char *name;
    Field field;
    const char *typed; // typed without Enter
    int spinner;
    bool up;
    const char *line;
    const char *shown;
};

void PrintTo(const BeyondCase &row, std::ostream *os)
{
    *os << row.name;
}

class SpinnerBeyondTheLimits : public SetpointIntegrity,
                               public ::testing::WithParamInterface<BeyondCase>
{
};

TEST_P(SpinnerBeyondTheLimits, StepsFromTheSupplysValueAndSendsNothingBeyond)
{
    const BeyondCase &row = GetParam();
    Link();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.FieldText(Field::Edit8) == "0.300"; }));
    ASSERT_TRUE(rig->WaitForLine("OUT0"));
    const size_t before = Lines().size();
    SetField(row.field, row.typed);
    SupplyRig::Handle([&] { StepSetpoint(SpinnerField(row.spinner), row.up); });
    ASSERT_TRUE(rig->WaitForLine(row.line));
    EXPECT_EQ(panel.FieldText(row.field), row.shown);
    EXPECT_TRUE(NothingBeyondTheLimits());
    EXPECT_EQ(LinesFrom(before), std::vector<std::string>{row.line});
}

// The supply holds 7 V / 2 A and 9 V / 0.3 A.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpinnerBeyondTheLimits,
    ::testing::Values(
        BeyondCase{"VoltageDown", Field::Edit5, "99", 1, false, "VSET1:6.999", "6.999"},
        BeyondCase{"VoltageUp", Field::Edit7, "32.5", 3, true, "VSET2:9.001", "9.001"},
        BeyondCase{"CurrentUp", Field::Edit6, "50", 2, true, "ISET1:2.001", "2.001"},
        BeyondCase{"CurrentJustAboveDown", Field::Edit8, "3.201", 4, false, "ISET2:0.299",
                   "0.299"}),
    [](const ::testing::TestParamInfo<BeyondCase> &info) { return info.param.name; });

TEST_F(SetpointIntegrity, FlushOfAFieldTypedOverBeyondTheLimitSendsNothingAndShowsTheSupplys)
{
    PollUntilSetpointsShown();
    const size_t before = PollLines().size();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() > before; }));
    // A spinner change waits for the flush; the user types 99 over it and leaves the field.
    SupplyRig::Handle([] { StepSetpoint(Field::Edit5, true); });
    SetField(Field::Edit5, "99");
    ASSERT_TRUE(SupplyRig::WaitUntil(
        [&] { return panel.StatusText(StatusPanel::Panel3) == "99 V is beyond 32 V"; }));
    EXPECT_EQ(panel.FieldText(Field::Edit5), "7.000");
    // A whole cycle later nothing has reached the supply for that field.
    const size_t flushed = PollLines().size();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= flushed + 9; }, 20000));
    EXPECT_TRUE(NothingBeyondTheLimits());
    for (const std::string &line : PollLines())
        EXPECT_NE(line.rfind("VSET1:", 0), 0u) << line;
    EXPECT_EQ(rig->sim.State().channels[0].millivolts, 7000);
    EXPECT_EQ(panel.FieldText(Field::Edit5), "7.000");
}

TEST_F(SetpointIntegrity, NoiseAndAStatusBeforeAnyLinkSendNothing)
{
    // The port is open, nothing is linked yet: nine chunks of noise, then a status reply that
    // reports the output on.
    for (int i = 1; i <= 9; ++i) {
        rig->sim.InjectBytes("NOISE" + std::to_string(i) + "\n\r");
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return chunks.size() == size_t(i); }));
    }
    rig->sim.InjectBytes("TRK:0,1 OUT=1\n\r");
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return chunks.size() == 10; }));
    SupplyRig::Serve(500);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_FALSE(PollWorkerAlive());
    EXPECT_EQ(panel.outputCaption, "OFF");
    EXPECT_FALSE(rig->sim.State().outputOn);
    EXPECT_TRUE(panel.fieldWrites.empty());
}

TEST_F(SetpointIntegrity, WorkerDescheduledAfterItsLastByteRunsNoCountdown)
{
    // The worker loses the processor right after each line's last byte, for longer than the
    // reply takes to be routed.
    SetPortWriter([this](const uint8_t *data, size_t length) {
        const bool ok =
            rig->comm.WriteCommData(reinterpret_cast<const char *>(data), static_cast<int>(length));
        if (!OnUiThread() && length == 1 && data[0] == '\n')
            QThread::msleep(250);
        return ok;
    });
    SwitchOnAndPoll();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 2 * 9 + 1; }, 30000));
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 0);
    EXPECT_EQ(Head(PollLines(), 18), Joined(kPollQueries, kPollQueries));
}

TEST_F(SetpointIntegrity, LineHandedToThePortJustBeforeItClosesReachesTheSupply)
{
    ControlState.OpCode = opTypedVSet1;
    SendCommand("VSET1:5.");
    rig->comm.StopComm();
    ASSERT_TRUE(rig->WaitForLine("VSET1:5."));
    EXPECT_EQ(rig->sim.State().channels[0].millivolts, 5000);
}

} // namespace
