// SPDX-License-Identifier: GPL-3.0-or-later
// The Remote control window, offscreen, with real sockets: its defaults, the warning for the
// network, OK and Cancel, a bind failure, the clients and their disconnection, and the status
// bar's remote line that follows the socket.

#include "tests/app/RemoteFixture.h"
#include "tests/support/EventWait.h"

#include <QStatusBar>
#include <QTcpServer>

#include <algorithm>

namespace {

using RemoteDialogTest = RemoteFixture;

TEST_F(RemoteDialogTest, WithTheSocketOffTheStatusBarHoldsItsThreePanelsOnly)
{
    EXPECT_FALSE(windows->Remote.Listening());
    EXPECT_EQ(RemoteStatus(), "");
    // findChildren also returns hidden labels, so only those with isVisible() are counted; a
    // remote line left showing would make four.
    const auto labels = Main<QStatusBar>("StatusBar1").findChildren<QLabel *>();
    const auto shown = std::count_if(labels.begin(), labels.end(),
                                     [](const QLabel *label) { return label->isVisible(); });
    EXPECT_EQ(shown, 3);
}

TEST_F(RemoteDialogTest, OpensFromTheInterfaceMenuWithTheDefaults)
{
    OpenDialog();
    EXPECT_EQ(windows->RemoteDialog.windowTitle(), "Remote control");
    // The main window is disabled for as long as the dialog is up, and the last check of this test
    // expects it enabled again once the dialog closes.
    EXPECT_FALSE(Form1().isEnabled());
    EXPECT_FALSE(Dialog<QCheckBox>("Listen").isChecked());
    EXPECT_EQ(Dialog<QCheckBox>("Listen").text(), "Listen for remote clients");
    EXPECT_EQ(Dialog<QSpinBox>("Port").value(), 5025);
    EXPECT_TRUE(Dialog<QRadioButton>("Loopback").isChecked());
    EXPECT_EQ(Dialog<QRadioButton>("Loopback").text(), "This computer only");
    EXPECT_EQ(Dialog<QRadioButton>("Network").text(), "The network");
    // Nothing to choose while not listening.
    EXPECT_FALSE(Dialog<QSpinBox>("Port").isEnabled());
    EXPECT_FALSE(Dialog<QRadioButton>("Network").isEnabled());
    EXPECT_FALSE(Dialog<QLabel>("Warning").isVisible());
    EXPECT_EQ(Dialog<QListWidget>("Clients").count(), 0);
    EXPECT_FALSE(Dialog<QPushButton>("Disconnect").isEnabled());
    EXPECT_FALSE(Dialog<QLabel>("Failure").isVisible());

    // Button2 cancels the dialog and Button1 confirms it, here and in the tests below.
    Click(Dialog<QPushButton>("Button2"));
    EXPECT_FALSE(windows->RemoteDialog.isVisible());
    EXPECT_TRUE(Form1().isEnabled());
}

// The warning needs two conditions at once, Listen ticked and Network chosen. The steps change one
// of them at a time, so a warning tied to only one of the two would fail here.
TEST_F(RemoteDialogTest, TheNetworkComesWithItsWarning)
{
    OpenDialog();
    Click(Dialog<QCheckBox>("Listen"));
    EXPECT_TRUE(Dialog<QSpinBox>("Port").isEnabled());
    EXPECT_FALSE(Dialog<QLabel>("Warning").isVisible());
    Click(Dialog<QRadioButton>("Network"));
    ASSERT_TRUE(Dialog<QLabel>("Warning").isVisible());
    EXPECT_TRUE(Dialog<QLabel>("Warning").text().contains(
        QStringLiteral("Anyone who can reach this port")));
    EXPECT_TRUE(Dialog<QLabel>("Warning").text().contains(QStringLiteral("drive the supply")));
    Click(Dialog<QRadioButton>("Loopback"));
    EXPECT_FALSE(Dialog<QLabel>("Warning").isVisible());
    // Network is chosen again before Listen is unticked, so the warning is up at that moment and
    // only the untick can take it down.
    Click(Dialog<QRadioButton>("Network"));
    Click(Dialog<QCheckBox>("Listen"));
    EXPECT_FALSE(Dialog<QLabel>("Warning").isVisible());
}

TEST_F(RemoteDialogTest, CancelChangesNothingAndRemembersNothing)
{
    OpenDialog();
    // The ticked box and the edited port are the traces that the second opening must not show.
    Click(Dialog<QCheckBox>("Listen"));
    Dialog<QSpinBox>("Port").setValue(FreePort());
    Click(Dialog<QPushButton>("Button2"));
    EXPECT_FALSE(windows->RemoteDialog.isVisible());
    EXPECT_FALSE(windows->Remote.Listening());
    EXPECT_EQ(RemoteStatus(), "");
    // The scratch folder starts without a settings file, so its mere existence would show that
    // Cancel had saved something, even if the values were the defaults.
    EXPECT_FALSE(SettingsSaved());
    // Shown again, it shows what is in effect, not what was cancelled.
    OpenDialog();
    EXPECT_FALSE(Dialog<QCheckBox>("Listen").isChecked());
    EXPECT_EQ(Dialog<QSpinBox>("Port").value(), 5025);
}

TEST_F(RemoteDialogTest, OkListensForThisComputerAndRemembersTheChoice)
{
    const quint16 port = FreePort();
    // Binding to port 0 means any free port, so the address in the status line could not be
    // predicted from it.
    ASSERT_NE(port, 0);
    ListenThroughDialog(port);
    EXPECT_TRUE(Form1().isEnabled());
    EXPECT_TRUE(windows->Remote.ListenAddress().isLoopback());
    EXPECT_EQ(RemoteStatus(), "Remote: 127.0.0.1:" + std::to_string(port));
    const RemoteChoice saved = LoadRemoteChoice();
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.port, port);
    EXPECT_FALSE(saved.network);

    // Connected before the dialog is opened again, so that an OK which restarted the listener
    // would cost this client its connection.
    LineClient client;
    EXPECT_TRUE(client.Connect(QHostAddress::LocalHost, port));

    // Shown again: what is in effect.
    OpenDialog();
    EXPECT_TRUE(Dialog<QCheckBox>("Listen").isChecked());
    EXPECT_EQ(Dialog<QSpinBox>("Port").value(), port);
    EXPECT_TRUE(Dialog<QRadioButton>("Loopback").isChecked());
    // OK with nothing changed keeps the clients connected.
    Click(Dialog<QPushButton>("Button1"));
    ASSERT_FALSE(windows->RemoteDialog.isVisible());
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
    // The socket's state alone can lag behind a close by the other end; a query answered over the
    // same connection proves that it still works.
    ASSERT_TRUE(client.Send("*IDN?"));
    const auto identity = client.ReadLine();
    ASSERT_TRUE(identity.has_value());
    // rfind with position 0 looks only at the start of the string: it gives 0 when the reply
    // begins with the text and npos otherwise, so the rest of the identity is left open.
    EXPECT_EQ(identity->rfind("psupanel,", 0), 0u) << *identity;
}

TEST_F(RemoteDialogTest, TheNetworkListensOnEveryAddressAndIsRemembered)
{
    const quint16 port = FreePort();
    OpenDialog();
    Click(Dialog<QCheckBox>("Listen"));
    Dialog<QSpinBox>("Port").setValue(port);
    Click(Dialog<QRadioButton>("Network"));
    Click(Dialog<QPushButton>("Button1"));
    ASSERT_TRUE(windows->Remote.Listening());
    EXPECT_EQ(windows->Remote.ListenAddress(), QHostAddress(QHostAddress::Any));
    // The address text is taken from the server, so this line checks the prefix and that both
    // agree; the port is looked for separately in the next line.
    EXPECT_EQ(RemoteStatus(), "Remote: " + windows->Remote.Server().ListenText());
    EXPECT_NE(RemoteStatus().find(std::to_string(port)), std::string::npos);
    EXPECT_TRUE(LoadRemoteChoice().network);
    // A listener on every address includes loopback, so a local client is enough to show that it
    // accepts.
    LineClient client;
    EXPECT_TRUE(client.Connect(QHostAddress::LocalHost, port));
}

TEST_F(RemoteDialogTest, BindFailureIsShownAndNothingIsRemembered)
{
    QTcpServer taken;
    // Port 0 lets the system pick a free port. The server lives until the end of the test and
    // holds that port, so the dialog's bind to the same address and port must fail.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const quint16 port = taken.serverPort();
    OpenDialog();
    Click(Dialog<QCheckBox>("Listen"));
    Dialog<QSpinBox>("Port").setValue(port);
    Click(Dialog<QPushButton>("Button1"));
    EXPECT_TRUE(windows->RemoteDialog.isVisible());
    ASSERT_TRUE(Dialog<QLabel>("Failure").isVisible());
    // Only the start is compared, because the reason after the last colon comes from the failed
    // bind and its wording may differ between systems.
    EXPECT_TRUE(Dialog<QLabel>("Failure").text().startsWith(
        QStringLiteral("Cannot listen on 127.0.0.1:%1: ").arg(port)))
        << Dialog<QLabel>("Failure").text().toStdString();
    EXPECT_FALSE(windows->Remote.Listening());
    EXPECT_EQ(RemoteStatus(), "");
    EXPECT_FALSE(SettingsSaved());

    // Another port then goes through, and the failure is gone from the window.
    const quint16 other = FreePort();
    // The dialog stayed open with Listen still ticked, so a new port and another OK are all the
    // retry needs.
    Dialog<QSpinBox>("Port").setValue(other);
    Click(Dialog<QPushButton>("Button1"));
    EXPECT_FALSE(windows->RemoteDialog.isVisible());
    EXPECT_EQ(RemoteStatus(), "Remote: 127.0.0.1:" + std::to_string(other));
    // A label in a closed window is never visible, so the dialog has to be shown again before the
    // check means anything.
    OpenDialog();
    EXPECT_FALSE(Dialog<QLabel>("Failure").isVisible());
}

TEST_F(RemoteDialogTest, TurnedOffItClosesTheSocketAndRemembersOff)
{
    const quint16 port = FreePort();
    ListenThroughDialog(port);
    LineClient client;
    ASSERT_TRUE(client.Connect(QHostAddress::LocalHost, port));

    OpenDialog();
    Click(Dialog<QCheckBox>("Listen"));
    Click(Dialog<QPushButton>("Button1"));
    EXPECT_FALSE(windows->RemoteDialog.isVisible());
    EXPECT_FALSE(windows->Remote.Listening());
    EXPECT_TRUE(client.WaitForClosed());
    EXPECT_EQ(RemoteStatus(), "");
    const RemoteChoice saved = LoadRemoteChoice();
    EXPECT_FALSE(saved.enabled);
    // Switching off keeps the port in the saved choice; only the enabled flag changes.
    EXPECT_EQ(saved.port, port);
    // The earlier client shows that open connections are dropped; this one shows that the port
    // itself no longer accepts new ones.
    LineClient late;
    EXPECT_FALSE(late.Connect(QHostAddress::LocalHost, port));
}

TEST_F(RemoteDialogTest, ListsTheClientsAndDisconnectsTheOneChosen)
{
    const quint16 port = FreePort();
    ListenThroughDialog(port);
    LineClient first;
    LineClient second;
    ASSERT_TRUE(first.Connect(QHostAddress::LocalHost, port));
    ASSERT_TRUE(second.Connect(QHostAddress::LocalHost, port));
    OpenDialog();
    auto &list = Dialog<QListWidget>("Clients");
    // Reads the list afresh on each call and sorts it, as the expected peers are sorted too, so
    // the order in which the two clients were accepted does not matter.
    const auto listed = [&] {
        std::vector<std::string> peers;
        for (int i = 0; i < list.count(); ++i)
            peers.push_back(list.item(i)->text().toStdString());
        std::sort(peers.begin(), peers.end());
        return peers;
    };
    std::vector<std::string> both = {first.Peer(), second.Peer()};
    std::sort(both.begin(), both.end());
    // A client's connect can succeed before the server's side has handled it, so the list is
    // polled while events run instead of being read once.
    ASSERT_TRUE(eventwait::WaitUntil([&] { return listed() == both; }, 30000));

    // Chosen by its peer, disconnected: the other stays and is still answered.
    const auto chosen = list.findItems(QString::fromStdString(first.Peer()), Qt::MatchExactly);
    ASSERT_EQ(chosen.size(), 1);
    // Making the item current is what enables Disconnect, as the next line requires.
    list.setCurrentItem(chosen.front());
    ASSERT_TRUE(Dialog<QPushButton>("Disconnect").isEnabled());
    Click(Dialog<QPushButton>("Disconnect"));
    EXPECT_TRUE(first.WaitForClosed());
    // The list must shrink to exactly the second peer: an empty list or one still holding the
    // first keeps the wait going until it times out.
    ASSERT_TRUE(eventwait::WaitUntil(
        [&] { return listed() == std::vector<std::string>{second.Peer()}; }, 30000));
    EXPECT_EQ(second.socket.state(), QAbstractSocket::ConnectedState);
    const auto identity = second.Ask("*IDN?");
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->rfind("psupanel,", 0), 0u) << *identity;
}

} // namespace
