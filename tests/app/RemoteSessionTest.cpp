// SPDX-License-Identifier: GPL-3.0-or-later
// Remote clients against psusim through the real socket and the real windows: the status bar
// names the client in control, and a running program or a tripped stop rule keeps its authority
// over every client's setting while queries are still answered.

#include "app/Startup.h"
#include "tests/e2e/SessionFixture.h"
#include "tests/support/LineClient.h"

#include <QLabel>

#include <string>

namespace {

class RemoteSession : public SessionFixture
{
protected:
    // Listening on a free loopback port, COM1 opened and linked, as a start with options does.
    void StartLinkedAndListening()
    {
        port = FreePort();
        ASSERT_NE(port, 0);
        StartOptions options;
        options.listen = true;
        options.listenAddress = QHostAddress(QHostAddress::LocalHost);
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

} // namespace
