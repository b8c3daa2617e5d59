// SPDX-License-Identifier: GPL-3.0-or-later
// Output on and off, the output button, and the mode logic behind the three mode radios.

#include "tests/control/ControlFixture.h"

#include <algorithm>
#include <array>

namespace {

// Drives the output switch and the mode choice against a fake panel and a recorded wire, and
// compares the lines sent with ControlState and with what the panel shows. A table of modes feeds
// the parameterised tests, which run with the output off; the later tests set the output-on state
// by hand or reach it through the button. Mode choices and the button go through RunHandler, since
// they may wait and serve the queue. Where a poll worker was started, the last look at the lines
// comes only after it has gone idle.
class Switching : public ControlFixture
{
protected:
    // Pairs count from 1 on the panel and from 0 in the array, so pair 3 is compared with
    // enabled[2].
    void ExpectEnabled(const std::array<bool, 4> &enabled)
    {
        for (int pair = 1; pair <= 4; ++pair)
            EXPECT_EQ(panel.setpointEnabled[pair], enabled[pair - 1]) << "pair " << pair;
    }

    // Gives each readout a text first, so that finding it empty later shows it was cleared and not
    // merely never filled.
    void FillReadouts()
    {
        for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4})
            Type(f, "1.234");
    }

    void ExpectReadoutsEmpty()
    {
        for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4}) {
            EXPECT_EQ(panel.FieldText(f), "");
        }
    }
};

struct ModeRow
{
    const char *name;
    int mode;
    Radio radio;
    const char *command;
    std::array<bool, 4> enabled; // channel 1 V, channel 1 I, channel 2 V, channel 2 I
};

// clang-format off
const ModeRow kModeRows[] = {
    {"independentEnablesAll",          opTrackIndep,    Radio::RadioButton1, "TRACK0",
     {true, true, true, true}},
    {"parallelDisablesChannel2",       opTrackParallel, Radio::RadioButton2, "TRACK2",
     {true, true, false, false}},
    {"seriesKeepsChannel2CurrentOnly", opTrackSeries,   Radio::RadioButton3, "TRACK1",
     {true, true, false, true}},
};
// clang-format on

class ModeSelection : public Switching, public ::testing::WithParamInterface<ModeRow>
{
};

TEST_P(ModeSelection, ControlsFollowTheModeTable)
{
    const ModeRow &row = GetParam();
    // From the opposite state, so that every control is set.
    for (int pair = 1; pair <= 4; ++pair)
        panel.setpointEnabled[pair] = !row.enabled[pair - 1];
    SetModeControls(row.mode);
    ExpectEnabled(row.enabled);
    // Setting the controls is a matter of the panel alone: no line may reach the supply.
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(RadioForMode(row.mode) == row.radio);
}

TEST_P(ModeSelection, WithOutputOffSendsAndRemembersTheModeCommand)
{
    const ModeRow &row = GetParam();
    panel.CheckRadio(row.radio);
    RunHandler([&] { ModeChosen(ModeOfCode(row.mode)); });
    EXPECT_EQ(Lines(), std::vector<std::string>{row.command});
    EXPECT_EQ(ControlState.TrackCommand, row.command);
    ExpectEnabled(row.enabled);
    EXPECT_FALSE(ControlState.OutputOn);
    // With the output off, OpCode stays at the code of the chosen mode. With the output on, the
    // same choice ends at opIdle, as the series test below expects.
    EXPECT_EQ(ControlState.OpCode, row.mode);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, ModeSelection, ::testing::ValuesIn(kModeRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Switching, OutputOnSeriesSilencesPollSendsTrack1ThenSwitchesOff)
{
    ControlState.ModelIndex = 1;
    supply.Start();
    RunHandler([] { ToggleOutput(); });
    // The queries come from the worker's own thread, after the handler has returned. Waiting for
    // them proves the poll is running, without which its later silence would show nothing.
    ASSERT_TRUE(WaitFor([this] { return Lines().size() >= 4; })); // OUT1 and three queries
    panel.CheckRadio(Radio::RadioButton3);
    const auto start = Clock::now();
    RunHandler([] { ModeChosen(OutputMode::Series); });
    const auto lines = Lines();
    const auto track = std::find(lines.begin(), lines.end(), "TRACK1");
    ASSERT_NE(track, lines.end());
    // Nothing from the poll after the mode command: it was silenced first.
    EXPECT_EQ(std::vector<std::string>(track, lines.end()),
              (std::vector<std::string>{"TRACK1", "OUT0"}));
    // Lines and stamps run in step, so the position of TRACK1 among the lines also finds its time.
    // Both TRACK1 and the OUT0 after it must follow a pause of at least 500 ms.
    const size_t trackIndex = static_cast<size_t>(track - lines.begin());
    EXPECT_GE(Stamps()[trackIndex].time - start, std::chrono::milliseconds(500));
    EXPECT_GE(GapMs(trackIndex, trackIndex + 1), 500);
    EXPECT_FALSE(ControlState.PollEnabled);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(panel.outputCaption, "OFF");
    ExpectReadoutsEmpty();
    EXPECT_EQ(ControlState.TrackCommand, "TRACK1");
    ExpectEnabled({true, true, false, true});
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(ControlState.ReplyMode, rmNone);
    EXPECT_EQ(ControlState.ReplyCount, 255);
    // The worker may still be finishing its cycle when the handler returns. Only once it is idle
    // does OUT0 as the last line prove that no query slipped out behind it.
    EXPECT_TRUE(WaitPollWorkerIdle(5000));
    EXPECT_EQ(Lines().back(), "OUT0");
}

// A change waiting for the poll whose line the port refuses is still waiting: the output stays
// off rather than coming on at the setpoint the supply held before.
TEST_F(Switching, RefusedLineOfAWaitingChangeKeepsTheOutputOff)
{
    ControlState.ModelIndex = 1;
    Type(Field::Edit5, "12.001");
    // A field with nothing waiting reads as opIdle, so the check after the switch is that this one
    // still holds some other code.
    ControlState.PendingSetpoint.Set(Field::Edit5, opSpinVSet1);
    wire.refuse = true;
    RunHandler([] { ToggleOutput(); });
    EXPECT_NE(ControlState.PendingSetpoint.Of(Field::Edit5), opIdle);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(panel.outputCaption, "OFF");
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3),
              "Output kept off: a setpoint change was not sent");
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_FALSE(PollWorkerAlive());
}

TEST_F(Switching, SwitchOnArmsMonitoringWithoutStartingThePoll)
{
    // Start from values other than the expected 0 and rmMonitor, so that the checks show
    // SwitchOutputOn set them.
    ControlState.ReplyCount = 7;
    ControlState.ReplyMode = rmNone;
    SwitchOutputOn();
    EXPECT_EQ(Lines(), std::vector<std::string>{"OUT1"});
    EXPECT_EQ(ControlState.ReplyMode, rmMonitor);
    EXPECT_EQ(panel.outputCaption, "ON");
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_TRUE(ControlState.PollEnabled);
    EXPECT_EQ(ControlState.ReplyCount, 0);
    // Called directly, the switch stops at opOutputOn. Through the button, OpCode goes on to
    // opStartPoll and a worker is alive, as the last test checks.
    EXPECT_EQ(ControlState.OpCode, opOutputOn);
    EXPECT_FALSE(PollWorkerAlive());
}

TEST_F(Switching, SwitchOffBringsTheOutputOffState)
{
    // The output-on state is built by hand, with no worker started, so that OUT0 is the only line
    // to expect.
    ControlState.OutputOn = true;
    ControlState.PollEnabled = true;
    ControlState.ReplyMode = rmMonitor;
    ControlState.ReplyCount = 3;
    panel.outputCaption = "ON";
    FillReadouts();
    const auto start = Clock::now();
    RunHandler([] { SwitchOutputOff(); });
    EXPECT_EQ(Lines(), std::vector<std::string>{"OUT0"});
    ASSERT_EQ(Stamps().size(), 1u);
    // The pause comes before OUT0, not after it: the time runs from just before the handler to the
    // line's stamp.
    EXPECT_GE(Stamps()[0].time - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(ControlState.PollEnabled);
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(ControlState.ReplyMode, rmNone);
    EXPECT_EQ(ControlState.ReplyCount, 255);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(panel.outputCaption, "OFF");
    ExpectReadoutsEmpty();
}

// The second call finds the output already off and still sends its line, so switching off must not
// be skipped on the strength of OutputOn.
TEST_F(Switching, SwitchingOffTwiceSendsOut0Twice)
{
    RunHandler([] {
        SwitchOutputOff();
        SwitchOutputOff();
    });
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OUT0", "OUT0"}));
}

TEST_F(Switching, ButtonOnStartsThePollAndOffRightAwaySilencesIt)
{
    RunHandler([] { ToggleOutput(); });
    EXPECT_EQ(Lines(), std::vector<std::string>{"OUT1"});
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_EQ(ControlState.OpCode, opStartPoll);
    EXPECT_EQ(ControlState.ReplyMode, rmMonitor);
    EXPECT_TRUE(PollWorkerAlive());
    // Off before the worker's first query: its test of PollEnabled ends the cycle unsent.
    RunHandler([] { ToggleOutput(); });
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OUT1", "OUT0"}));
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_TRUE(WaitPollWorkerIdle(5000));
    // Counted again after the worker has ended, since the count above could have been taken before
    // a late query.
    EXPECT_EQ(Lines().size(), 2u);
}

} // namespace
