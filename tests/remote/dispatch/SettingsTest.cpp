// SPDX-License-Identifier: GPL-3.0-or-later
// A client's settings through the user's actions: the line each puts on the wire and what the
// panel shows after it; and who holds control.

#include "control/ActionListeners.h"
#include "tests/remote/dispatch/DispatchRig.h"
#include "tests/support/QuickCountdown.h"

#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

class Settings : public DispatchRig
{
protected:
    void SetUp() override
    {
        DispatchRig::SetUp();
        Link(false);
    }
};

struct SettingRow
{
    const char *name;
    const char *line;
    std::vector<std::string> wire; // what the port gets, in order
    Field field;                   // the field that shows the setting, Edit1 for none
    const char *shown;
};

// The link left 12.345 V 1.500 A on channel 1, 6.000 V 0.250 A on channel 2.
const SettingRow kSettingRows[] = {
    {"Voltage", "VOLT 12.5", {"VSET1:12.5"}, Field::Edit5, "12.500"},
    {"LongFormMillivolts",
     ":SOURce1:VOLTage:LEVel:IMMediate:AMPLitude 2500mV",
     {"VSET1:2.5"},
     Field::Edit5,
     "2.500"},
    {"SourceSuffixCurrent", "SOUR2:CURR 125MA", {"ISET2:0.125"}, Field::Edit8, "0.125"},
    {"SelectedChannel", "INST CH2;VOLT 3", {"VSET2:3."}, Field::Edit7, "3.000"},
    {"SelectedByNumber", "INST:NSEL 2;:CURR 1", {"ISET2:1."}, Field::Edit8, "1.000"},
    {"Maximum", "VOLT MAX", {"VSET1:32."}, Field::Edit5, "32.000"},
    {"Minimum", "CURR MIN", {"ISET1:0."}, Field::Edit6, "0.000"},
    {"Default", "SOUR2:VOLT DEF", {"VSET2:0."}, Field::Edit7, "0.000"},
    {"StepUp", "VOLT UP", {"VSET1:12.346"}, Field::Edit5, "12.346"},
    {"StepDown", "SOUR2:CURR DOWN", {"ISET2:0.249"}, Field::Edit8, "0.249"},
    {"ManyDigits", "VOLT 1.23456", {"VSET1:1.235"}, Field::Edit5, "1.235"},
    {"SupplyVoltage", "VSET2:5", {"VSET2:5."}, Field::Edit7, "5.000"},
    {"SupplyCurrent", "ISET1:0.5", {"ISET1:0.5"}, Field::Edit6, "0.500"},
    {"OutputOn", "OUTP ON", {"OUT1"}, Field::Edit1, ""},
    {"SupplyOutputOn", "OUT1", {"OUT1"}, Field::Edit1, ""},
    {"ModeSeries", "OUTP:MODE SER", {"TRACK1"}, Field::Edit1, ""},
    {"SupplyTrackParallel", "TRACK2", {"TRACK2"}, Field::Edit1, ""},
    {"Save", "*SAV 3", {"SAV3"}, Field::Edit1, ""},
    {"SupplySave", "SAV4", {"SAV4"}, Field::Edit1, ""},
    {"SetpointHeldAlready", "VOLT 12.345;OUTP OFF", {}, Field::Edit5, "12.345"},
};

class SettingLines : public Settings, public ::testing::WithParamInterface<SettingRow>
{
};

TEST_P(SettingLines, GoOutAsTheMatchingUserActionAndShowOnThePanel)
{
    const SettingRow &row = GetParam();
    TestClient &client = Connect();
    Send(client, row.line);
    // The reply to a query after it on its own line: every setting before it has run.
    ASSERT_EQ(Ask(client, "SYST:ERR?"), "0,\"No error\"");
    std::vector<std::string> sent;
    for (const std::string &line : Tapped()) {
        if (line.back() != '?')
            sent.push_back(line);
    }
    EXPECT_EQ(sent, row.wire);
    if (row.field != Field::Edit1) {
        EXPECT_EQ(rig.panel.FieldText(row.field), row.shown);
    }
    EXPECT_EQ(dispatcher->Controller(), std::optional<remote::ClientId>(client.id));
}

INSTANTIATE_TEST_SUITE_P(Dispatch, SettingLines, ::testing::ValuesIn(kSettingRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Settings, OutputAndModeFollowOnThePanel)
{
    TestClient &client = Connect();
    Send(client, "OUTP:MODE PAR");
    Send(client, "OUTP ON");
    ASSERT_EQ(Ask(client, "OUTP?;OUTP:MODE?"), "1;PAR");
    EXPECT_EQ(rig.panel.checkedRadio, 2);
    EXPECT_EQ(rig.panel.outputCaption, "ON");
    EXPECT_TRUE(ControlState.OutputOn);
    ASSERT_TRUE(rig.WaitForLine("OUT1"));
    EXPECT_TRUE(rig.sim.State().outputOn);
    Send(client, "OUT0;TRACK0");
    ASSERT_EQ(Ask(client, "OUTP?;OUTP:MODE?"), "0;IND");
    EXPECT_EQ(rig.panel.outputCaption, "OFF");
}

TEST_F(Settings, RecallRunsTheRecallSequence)
{
    TestClient &client = Connect();
    Send(client, "*RCL 2");
    ASSERT_EQ(Ask(client, "SYST:ERR?"), "0,\"No error\"");
    const auto lines = Tapped();
    ASSERT_GE(lines.size(), 3u) << Joined(lines);
    EXPECT_EQ(lines[0], "OUT0");
    EXPECT_EQ(lines[1], "RCL2");
    EXPECT_EQ(lines.back(), "STATUS?");
}

TEST_F(Settings, ActionsAreToldTheClientActs)
{
    std::vector<std::pair<ActionKind, Actor>> told;
    const int id =
        AddActionListener([&](ActionKind kind, Actor by) { told.emplace_back(kind, by); });
    TestClient &client = Connect();
    Send(client, "VOLT 1;OUTP:MODE SER;:OUTP ON;*RCL 1");
    EXPECT_EQ(Errors(client), std::vector<std::string>{});
    RemoveActionListener(id);
    const std::vector<std::pair<ActionKind, Actor>> expected = {
        {ActionKind::Setpoint, Actor::Remote},
        {ActionKind::Mode, Actor::Remote},
        {ActionKind::Output, Actor::Remote},
        {ActionKind::Recall, Actor::Remote}};
    EXPECT_EQ(told, expected);
}

TEST_F(Settings, ResetSwitchesOffAndForgetsTheClientsStateButNoSetpoint)
{
    TestClient &client = Connect();
    Send(client, "INST CH2;OUTP ON;*ESE 255;BOGUS");
    ASSERT_EQ(Ask(client, "*STB?"), "36") << "the error queued and the event bit enabled";
    ClearTap();
    Send(client, "*RST");
    EXPECT_EQ(Ask(client, "INST?;OUTP?;SYST:ERR?;*ESR?;*ESE?"), "CH1;0;0,\"No error\";0;255");
    std::vector<std::string> sent;
    for (const std::string &line : Tapped()) {
        if (line.back() != '?')
            sent.push_back(line); // the poll's queries may come before it
    }
    EXPECT_EQ(sent, std::vector<std::string>{"OUT0"});
    EXPECT_EQ(rig.panel.FieldText(Field::Edit5), "12.345");
}

// A handler of the panel fails inside the action's wait (its box shown), and the action is
// abandoned after its line went out: the client is told what the supply holds, not a failure.
struct AbandonRow
{
    const char *name;
    const char *line;
    std::vector<std::string> wire; // the lines the port gets after the output came on
    const char *answer;            // OUTP?;OUTP:MODE? afterwards, or nothing to ask
    // When the handler fails: once this holds, or without it 150 ms after the line was sent.
    std::function<bool(const std::vector<std::string> &tapped)> due;
};

const AbandonRow kAbandonRows[] = {
    {"OutputOff", "OUTP OFF", {"OUT0"}, "0;IND", {}},
    {"ModeWithTheOutputOn", "OUTP:MODE SER", {"TRACK1", "OUT0"}, "0;SER", {}},
    // Inside the save's wait with the poll silenced: the save line goes out after it.
    {"SaveWithTheOutputOn",
     "*SAV 2",
     {"SAV2", "TRACK0", "OUT0"},
     "0;IND",
     [](const std::vector<std::string> &) { return ControlState.OpCode == opSave; }},
    // Once the recall line has gone out, inside the wait for the supply's state.
    {"RecallOnceItsLineWent",
     "*RCL 2",
     {"OUT0", "RCL2"},
     nullptr,
     [](const std::vector<std::string> &tapped) {
         return std::find(tapped.begin(), tapped.end(), "RCL2") != tapped.end();
     }},
};

class AbandonedAfterItsLine : public Settings, public ::testing::WithParamInterface<AbandonRow>
{
};

TEST_P(AbandonedAfterItsLine, IsReportedAsWhatHappenedAtTheSupply)
{
    const AbandonRow &row = GetParam();
    TestClient &client = Connect();
    ASSERT_EQ(Ask(client, "OUTP ON;*OPC?"), "1");
    ASSERT_TRUE(PollWorkerAlive());
    ClearTap();
    // Inside the action's wait: a handler whose field holds no number fails, and every
    // sequence below it is abandoned.
    const auto fail = [] { RunHandler([] { StrToFloat("abc"); }); };
    QTimer due;
    if (row.due) {
        due.setInterval(5);
        QObject::connect(&due, &QTimer::timeout, [&] {
            if (row.due(Tapped())) {
                due.stop();
                fail();
            }
        });
        due.start();
    } else {
        QTimer::singleShot(150, fail);
    }
    Send(client, row.line);
    if (row.answer) {
        EXPECT_EQ(Ask(client, "OUTP?;OUTP:MODE?"), row.answer);
    }
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !rig.panel.exceptionBoxes.empty(); }));
    EXPECT_EQ(rig.panel.exceptionBoxes.size(), 1u) << "the handler did fail inside the wait";
    EXPECT_TRUE(Errors(client).empty());
    std::vector<std::string> sent;
    for (const std::string &line : Tapped()) {
        if (line.back() != '?')
            sent.push_back(line);
    }
    EXPECT_EQ(sent, row.wire);
}

INSTANTIATE_TEST_SUITE_P(Dispatch, AbandonedAfterItsLine, ::testing::ValuesIn(kAbandonRows),
                         [](const auto &info) { return std::string(info.param.name); });

// The same, but the port refuses the switch-off's line: the supply still holds the output on,
// whatever the panel shows, and the client is told it was not carried out.
TEST_F(Settings, AnAbandonedSwitchOffWhoseLineThePortRefusedIsReportedNotCarriedOut)
{
    TestClient &client = Connect();
    ASSERT_EQ(Ask(client, "OUTP ON;*OPC?"), "1");
    // A line goes out byte by byte; the only one beginning with O from here on is OUT0.
    SetPortWriter([this](const uint8_t *data, size_t length) {
        if (length > 0 && data[0] == 'O')
            return false;
        return rig.comm.WriteCommData(reinterpret_cast<const char *>(data),
                                      static_cast<int>(length));
    });
    QTimer::singleShot(150, [] { RunHandler([] { StrToFloat("abc"); }); });
    Send(client, "OUTP OFF");
    EXPECT_EQ(Ask(client, "*OPC?"), "0");
    EXPECT_EQ(Errors(client),
              std::vector<std::string>{"-221,\"Settings conflict; not carried out\""});
}

TEST_F(Settings, AfterTheCountdownNothingGoesOutForAClientUntilTheNextLink)
{
    QuickCountdown quickCountdown;
    TestClient &client = Connect();
    ASSERT_EQ(Ask(client, "OUTP ON;*OPC?"), "1");
    rig.sim.EditFaults([](psusim::Faults &f) { f.silent = true; });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.panel.messagesVisible; }, 60000));
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }));
    ClearTap();
    const std::string noAnswer = "-240,\"Hardware error; the supply does not answer\"";
    EXPECT_EQ(Ask(client, "OUTP OFF;SYST:ERR?"), noAnswer);
    EXPECT_EQ(Ask(client, "CURR 1;*OPC?;SYST:ERR?"), "0;" + noAnswer);
    EXPECT_EQ(Ask(client, "MEAS:VOLT?;:SYST:ERR?"), "9.91E+37;" + noAnswer);
    EXPECT_TRUE(Tapped().empty()) << Joined(Tapped());
    EXPECT_TRUE(ControlState.OutputOn) << "as the panel shows it, untouched";

    // The supply answers again and the user links: the client acts as before.
    rig.sim.EditFaults([](psusim::Faults &f) { f.silent = false; });
    ControlState.AwaitingReply = false; // the reply the guard waited for came at last
    Link(false);
    EXPECT_EQ(rig.panel.FieldText(Field::Edit5), "12.345") << Joined(Tapped());
    EXPECT_EQ(Ask(client, "VOLT 5;SYST:ERR?"), "0,\"No error\"");
    EXPECT_TRUE(WaitForTapped("VSET1:5."));
}

// ---- Control --------------------------------------------------------------------------------

TEST_F(Settings, TheFirstClientToSetHoldsControlUntilItReleasesIt)
{
    QSignalSpy changed(dispatcher.get(), &remote::RemoteDispatcher::ControllerChanged);
    TestClient &a = Connect("127.0.0.1:40001");
    TestClient &b = Connect("127.0.0.1:40002");
    EXPECT_EQ(Ask(b, "VOLT?"), "12.345") << "a query takes no control";
    EXPECT_FALSE(dispatcher->Controller());

    Send(a, "VOLT 5");
    ASSERT_EQ(Ask(a, "VOLT?"), "5.000");
    EXPECT_EQ(dispatcher->Controller(), std::optional<remote::ClientId>(a.id));
    EXPECT_EQ(dispatcher->ControllerPeer(), "127.0.0.1:40001");
    EXPECT_EQ(changed.count(), 1);

    ClearTap();
    const PanelView before = View();
    Send(b, "VOLT 7;OUTP ON;*RST");
    EXPECT_EQ(Ask(b, "VOLT?"), "5.000") << "queries are answered all the same";
    EXPECT_EQ(Errors(b), std::vector<std::string>(
                             3, "-203,\"Command protected; another client controls the supply\""));
    EXPECT_TRUE(Tapped().empty()) << Joined(Tapped());
    EXPECT_EQ(View(), before);

    Send(a, "SYST:LOCK:REL");
    Send(b, "VOLT 7");
    ASSERT_EQ(Ask(b, "VOLT?"), "7.000");
    EXPECT_EQ(dispatcher->Controller(), std::optional<remote::ClientId>(b.id));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(Settings, ADisconnectReleasesControlAndDropsWhatWaited)
{
    TestClient &a = Connect();
    TestClient &b = Connect();
    Send(a, "VOLT 5");
    ASSERT_EQ(Ask(a, "VOLT?"), "5.000");
    // Lines that arrived and had no turn yet go with their client.
    Send(a, "VOLT 6;*IDN?");
    dispatcher->Disconnected(a.id);
    EXPECT_FALSE(dispatcher->Controller());
    Send(b, "CURR 1");
    ASSERT_EQ(Ask(b, "VOLT?;CURR?"), "5.000;1.000");
    EXPECT_EQ(a.replies.size(), 1u);
    EXPECT_EQ(dispatcher->Controller(), std::optional<remote::ClientId>(b.id));
    EXPECT_EQ(rig.CountLines("VSET1:6."), 0u);
}

} // namespace
