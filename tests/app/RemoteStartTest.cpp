// SPDX-License-Identifier: GPL-3.0-or-later
// The socket at start and at the end: the remembered choice across program starts, --listen
// winning for its run, a start that cannot listen, and the socket closed first when the panel
// closes.

#include "app/Startup.h"
#include "tests/app/RemoteFixture.h"

#include <QTcpServer>

#include <optional>

namespace {

using RemoteStartTest = RemoteFixture;

StartOptions ListenAt(quint16 port)
{
    StartOptions options;
    options.listen = true;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    options.listenPort = port;
    return options;
}

TEST_F(RemoteStartTest, TheChoiceRemembersWhetherTheNextStartListens)
{
    // Never chosen: the next start does not listen.
    ApplyStartOptions(*windows, StartOptions{});
    EXPECT_FALSE(windows->Remote.Listening());

    const quint16 port = FreePort();
    ListenThroughDialog(port);
    Restart();
    // The socket went with the windows.
    LineClient before;
    EXPECT_FALSE(before.Connect(QHostAddress::LocalHost, port));
    EXPECT_FALSE(windows->Remote.Listening());

    ApplyStartOptions(*windows, StartOptions{});
    ASSERT_TRUE(windows->Remote.Listening());
    EXPECT_EQ(RemoteStatus(), "Remote: 127.0.0.1:" + std::to_string(port));
    LineClient after;
    EXPECT_TRUE(after.Connect(QHostAddress::LocalHost, port));

    // Turned off, it stays off at the next start.
    OpenDialog();
    Click(Dialog<QCheckBox>("Listen"));
    Click(Dialog<QPushButton>("Button1"));
    Restart();
    ApplyStartOptions(*windows, StartOptions{});
    EXPECT_FALSE(windows->Remote.Listening());
    EXPECT_EQ(RemoteStatus(), "");
}

TEST_F(RemoteStartTest, ListenOptionWinsForItsRunAndAnswersIdentify)
{
    const quint16 remembered = FreePort();
    SaveRemoteChoice({true, remembered, false});
    QTcpServer holder; // keeps the two ports apart
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 port = FreePort();
    holder.close();
    ASSERT_NE(port, remembered);

    ApplyStartOptions(*windows, ListenAt(port));
    ASSERT_TRUE(windows->Remote.Listening());
    EXPECT_EQ(windows->Remote.ListenPort(), port);
    EXPECT_EQ(RemoteStatus(), "Remote: 127.0.0.1:" + std::to_string(port));
    LineClient client;
    ASSERT_TRUE(client.Connect(QHostAddress::LocalHost, port));
    const auto identity = client.Ask("*IDN?");
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->rfind("psupanel,", 0), 0u) << *identity;
    LineClient elsewhere;
    EXPECT_FALSE(elsewhere.Connect(QHostAddress::LocalHost, remembered));
    // The option is for this run only: the choice stays as it was.
    const RemoteChoice saved = LoadRemoteChoice();
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.port, remembered);
}

TEST_F(RemoteStartTest, StartThatCannotListenSaysSoOnStderrAndInTheWindow)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const std::string expected =
        "psupanel: Cannot listen on 127.0.0.1:" + std::to_string(taken.serverPort()) + ": ";
    testing::internal::CaptureStderr();
    ApplyStartOptions(*windows, ListenAt(taken.serverPort()));
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
    EXPECT_FALSE(windows->Remote.Listening());
    EXPECT_EQ(RemoteStatus(), "");
    OpenDialog();
    ASSERT_TRUE(Dialog<QLabel>("Failure").isVisible());
    EXPECT_EQ(Dialog<QLabel>("Failure").text().toStdString() + "\n", error.substr(10));
}

TEST_F(RemoteStartTest, ClosingThePanelClosesTheSocketBeforeAnythingElse)
{
    const quint16 port = FreePort();
    ApplyStartOptions(*windows, ListenAt(port));
    LineClient client;
    ASSERT_TRUE(client.Connect(QHostAddress::LocalHost, port));
    // Closed while every wait and the poll still stand.
    std::optional<bool> shuttingDownAtClose;
    const auto watch = QObject::connect(
        &windows->Remote.Server(), &remote::RemoteServer::ListeningChanged, windows.get(), [&] {
            if (!windows->Remote.Server().Listening() && !shuttingDownAtClose)
                shuttingDownAtClose = ShuttingDown();
        });
    Form1().close();
    QObject::disconnect(watch);
    ASSERT_TRUE(shuttingDownAtClose.has_value());
    EXPECT_FALSE(*shuttingDownAtClose);
    EXPECT_FALSE(windows->Remote.Listening());
    EXPECT_TRUE(client.WaitForClosed());
}

} // namespace
