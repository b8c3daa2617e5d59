// SPDX-License-Identifier: GPL-3.0-or-later
// Remote clients against psusim through the real socket and the real windows: the status bar
// names the client in control, and a running program or a tripped stop rule keeps its authority
// over every client's setting while queries are still answered; on the network a client silent
// too long loses control.

#include "app/Startup.h"
#include "tests/e2e/SessionFixture.h"
#include "tests/support/LineClient.h"
#include "tests/support/QuickCountdown.h"
#include "tests/support/SupplyRig.h"
#include "ui/ProgramWindow.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <ostream>
#include <string>

namespace {

class RemoteSession : public SessionFixture
{
protected:
    // Listening on a free port (of loopback unless another address is given), COM1 opened and
    // linked, as a start with options does; idleMs, when given, shortens the network idle time.
    void
    StartLinkedAndListening(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost),
                            int idleMs = 0)
    {
        port = FreePort();
        ASSERT_NE(port, 0);
        if (idleMs > 0)
            windows->Remote.Server().SetIdleTime(idleMs);
        StartOptions options;
        options.listen = true;
        options.listenAddress = address;
        options.listenPort = port;
        options.port = QStringLiteral("COM1");
        options.link = true;
        ApplyStartOptions(*windows, options);
        ASSERT_TRUE(
            WaitUntil([&] { return Count("STATUS?") == 1 && !windows->Querying.isVisible(); }));
        ASSERT_TRUE(client.Connect(QHostAddress::LocalHost, port));
    }
    std::string RemoteStatus()
    {
        const auto &label = Named<QLabel>(windows->Form1, "RemoteStatus");
        return label.isVisible() ? label.text().toStdString() : std::string();
    }
    // A setting sent and seen through: the error it left, read back.
    std::string SetAndReadError(const std::string &setting)
    {
        EXPECT_TRUE(client.Send(setting));
        return client.Ask("SYST:ERR?").value_or("(no reply)");
    }
    std::string Listening() const { return "Remote: 127.0.0.1:" + std::to_string(port); }

    quint16 port = 0;
    LineClient client;
};

TEST_F(RemoteSession, StatusBarNamesTheClientInControlWhileItHoldsIt)
{
    StartLinkedAndListening();
    EXPECT_EQ(RemoteStatus(), Listening());
    // A query takes no control.
    ASSERT_TRUE(client.Ask("*IDN?").has_value());
    EXPECT_EQ(RemoteStatus(), Listening());

    EXPECT_EQ(SetAndReadError("VOLT 5"), "0,\"No error\"");
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit5") == "5.000"; }));
    EXPECT_EQ(RemoteStatus(), Listening() + ", controlled by " + client.Peer());

    client.socket.disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return RemoteStatus() == Listening(); }));
}

TEST_F(RemoteSession, RunningProgramKeepsItsAuthorityOverAClient)
{
    StartLinkedAndListening();
    Program program;
    ProgramStep step;
    step.durationMs = 600000;
    step.voltage[0] = 3.0;
    program.steps = {step};
    ProgramRunner &runner = windows->Programs.Runner();
    ASSERT_TRUE(runner.Start(program)) << runner.Text();
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit5") == "3.000"; }));
    ASSERT_EQ(runner.CurrentState(), ProgramRunner::State::Running);

    EXPECT_EQ(windows->Remote.Authority(), "Command protected; a program is running");
    EXPECT_EQ(SetAndReadError("VOLT 5"), "-203,\"Command protected; a program is running\"");
    EXPECT_EQ(Text("Edit5"), "3.000");
    EXPECT_EQ(Count("VSET1:5.000"), 0u);
    // Queries are still answered.
    EXPECT_EQ(client.Ask("OUTP?").value_or(""), "0");

    runner.Stop();
    ASSERT_NE(runner.CurrentState(), ProgramRunner::State::Running);
    EXPECT_EQ(windows->Remote.Authority(), "");
    EXPECT_EQ(SetAndReadError("VOLT 5"), "0,\"No error\"");
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit5") == "5.000"; }));
}

TEST_F(RemoteSession, TrippedStopRuleKeepsItsAuthorityUntilAcknowledged)
{
    StartLinkedAndListening();
    TRuleMonitor &rules = windows->Measurements.Rules();
    TStopRule rule;
    rule.channel = 1;
    rule.kind = RuleKind::VoltageAbove;
    rule.limit = 0.5;
    rules.Arm({rule});
    Click("BitBtn4");
    ASSERT_TRUE(WaitUntil([&] { return rules.Notice().has_value(); }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return !sim->State().outputOn; }));

    EXPECT_EQ(windows->Remote.Authority(), "Command protected; a stop rule tripped");
    EXPECT_EQ(SetAndReadError("OUTP ON"), "-203,\"Command protected; a stop rule tripped\"");
    EXPECT_EQ(client.Ask("OUTP?").value_or(""), "0");
    EXPECT_FALSE(sim->State().outputOn);

    rules.DisarmAll();
    rules.Acknowledge();
    EXPECT_EQ(windows->Remote.Authority(), "");
    EXPECT_EQ(SetAndReadError("VOLT 4"), "0,\"No error\"");
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit5") == "4.000"; }));
}

struct SilenceCase
{
    const char *name;
    QHostAddress listen;
    const char *listening; // the status bar's start, without the port
    bool loses;

    // Failures name the case, not its bytes.
    friend void PrintTo(const SilenceCase &c, std::ostream *os) { *os << c.name; }
};

class SilentClient : public RemoteSession, public ::testing::WithParamInterface<SilenceCase>
{
};

// Long enough for a setting and its error query to go through on a busy machine.
constexpr int kShortIdleMs = 3000;

TEST_P(SilentClient, LosesControlOnTheNetworkOnlyAndTheStatusBarSaysSo)
{
    const SilenceCase &c = GetParam();
    StartLinkedAndListening(c.listen, kShortIdleMs);
    const std::string listening = c.listening + std::to_string(port);
    EXPECT_EQ(SetAndReadError("VOLT 5"), "0,\"No error\"");
    ASSERT_TRUE(windows->Remote.Dispatcher().Controller().has_value());
    EXPECT_EQ(RemoteStatus(), listening + ", controlled by " + client.Peer());

    LineClient other;
    ASSERT_TRUE(other.Connect(QHostAddress::LocalHost, port));
    if (!c.loses) {
        // Several idle times of silence on loopback: control stays.
        eventwait::Serve(3 * kShortIdleMs);
        EXPECT_EQ(RemoteStatus(), listening + ", controlled by " + client.Peer());
        EXPECT_EQ(other.Send("VOLT 6") ? other.Ask("SYST:ERR?").value_or("") : "",
                  "-203,\"Command protected; another client controls the supply\"");
        return;
    }
    // The other client speaks meanwhile: the silence is the controller's own.
    const std::string lost = listening + ", " + client.Peer() + " lost control after " +
                             QLocale().toString(kShortIdleMs / 60000.0, 'g', 3).toStdString() +
                             " min of silence";
    ASSERT_TRUE(WaitUntil([&] {
        other.Ask("*IDN?");
        return RemoteStatus() == lost;
    })) << RemoteStatus();
    EXPECT_FALSE(windows->Remote.Dispatcher().Controller().has_value());
    EXPECT_TRUE(client.Connected());
    // Another client may take control now; the status bar then names it.
    EXPECT_EQ(other.Send("VOLT 6") ? other.Ask("SYST:ERR?").value_or("") : "", "0,\"No error\"");
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit5") == "6.000"; }));
    EXPECT_EQ(RemoteStatus(), listening + ", controlled by " + other.Peer());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentClient,
    ::testing::Values(SilenceCase{"Network", QHostAddress(QHostAddress::AnyIPv4),
                                  "Remote: 0.0.0.0:", true},
                      SilenceCase{"Loopback", QHostAddress(QHostAddress::LocalHost),
                                  "Remote: 127.0.0.1:", false}),
    [](const ::testing::TestParamInfo<SilenceCase> &info) { return info.param.name; });

TEST_F(RemoteSession, AfterTheCountdownNothingGoesOutForAClientOrAProgram)
{
    QuickCountdown quickCountdown;
    StartLinkedAndListening();
    Named<QAction>(windows->Form1, "Program1").trigger();
    TProgramWindow *window = windows->Programs.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto button = [&](const char *name) -> QPushButton & {
        return Named<QPushButton>(*window, name);
    };
    const auto shown = [&] { return Named<QLabel>(*window, "ProgramText").text().toStdString(); };
    ProgramRunner &runner = windows->Programs.Runner();
    // A program the user started and paused; then a client switches the output on.
    window->SetRows({ProgramRowCells{"600", "3", {}, {}, {}, StepOutput::Unchanged}});
    Click(button("ProgramStart"));
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit5") == "3.000"; }));
    Click(button("ProgramPause"));
    ASSERT_EQ(runner.CurrentState(), ProgramRunner::State::Paused);
    EXPECT_EQ(SetAndReadError("OUTP ON"), "0,\"No error\"");
    ASSERT_TRUE(WaitForLine("VOUT1?"));

    // The supply falls silent while polling: the countdown runs into Messages.
    sim->EditFaults([](psusim::Faults &f) { f.silent = true; });
    ASSERT_TRUE(WaitUntil([&] { return windows->Messages.isVisible(); }, 60000));
    ASSERT_TRUE(WaitUntil([] { return !PollWorkerAlive(); }));
    const size_t sent = sim->ReceivedLines().size();

    const std::string noAnswer = "-240,\"Hardware error; the supply does not answer\"";
    for (const char *setting : {"VOLT 5", "OUTP OFF", "OUTP:MODE SER", "*RCL 1", "*SAV 2", "*RST"})
        EXPECT_EQ(SetAndReadError(setting), noAnswer) << setting;
    EXPECT_EQ(client.Ask("*OPC?").value_or("(no reply)"), "0") << "none of them left";

    Click(button("ProgramResume"));
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Paused);
    EXPECT_EQ(shown(), "Program not resumed: the supply does not answer, nothing more is sent");
    Click(button("ProgramStop"));
    ASSERT_EQ(runner.CurrentState(), ProgramRunner::State::Idle);
    Click(button("ProgramStart"));
    EXPECT_EQ(runner.CurrentState(), ProgramRunner::State::Idle);
    EXPECT_EQ(shown(), "Program not started: the supply does not answer, nothing more is sent");

    // Nothing reached the supply, and no second countdown ran: the user's way on is Messages.
    SupplyRig::Serve(1500);
    EXPECT_EQ(sim->ReceivedLines().size(), sent);
    EXPECT_FALSE(windows->Querying.isVisible());
    EXPECT_TRUE(windows->Messages.isVisible());
    EXPECT_FALSE(windows->Form1.isEnabled());
}

} // namespace
