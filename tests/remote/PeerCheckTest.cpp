// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback owner check with real connections: ours are let in however they come, another
// user's are turned away before the handler hears of them, and so is one whose owner is gone.
#include "tests/remote/ServerFixture.h"

#include <QSignalSpy>

#include <ostream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kOtherUser[] = "-300,\"Device-specific error; the connection belongs to another user\"";

} // namespace

class PeerCheck : public ServerFixture
{
protected:
    std::string RefusalReason(const QSignalSpy &spy, int i) const
    {
        return spy.at(i).at(1).value<std::string>();
    }
};

TEST_F(PeerCheck, OurOwnConnectionsAreLetInOneAfterAnotherAndAllAtOnce)
{
    Listen();
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    // The peer's row must be there when the server looks, every time.
    for (int i = 0; i < 40; ++i) {
        auto client = Join();
        ASSERT_TRUE(client) << "connection " << i;
        client->Close();
        ASSERT_TRUE(WaitFor([&] { return handler.Present() == 0; }));
    }
    // Several waiting in the listen queue before the server takes any.
    std::vector<std::unique_ptr<RawClient>> queued;
    for (int i = 0; i < remote::RemoteServer::kMaxClients; ++i) {
        queued.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(queued.back()->Connect("127.0.0.1", port));
    }
    EXPECT_TRUE(WaitFor([&] { return handler.Present() == queued.size(); }));
    EXPECT_EQ(refused.count(), 0);
}

struct AddressCase
{
    const char *name;
    QHostAddress listen;
    const char *client;
    const char *listenText; // without the port

    // Failures name the case, not its bytes.
    friend void PrintTo(const AddressCase &c, std::ostream *os) { *os << c.name; }
};

class PeerCheckAddresses : public PeerCheck, public ::testing::WithParamInterface<AddressCase>
{
};

TEST_P(PeerCheckAddresses, OwnConnectionIsLetInAndNamedAsItsSocket)
{
    Listen(GetParam().listen);
    EXPECT_EQ(server.ListenText(), GetParam().listenText + std::to_string(port));
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    auto client = Join(GetParam().client);
    ASSERT_TRUE(client) << (refused.isEmpty() ? "" : RefusalReason(refused, 0));
    EXPECT_EQ(handler.Nth(0).peer, client->LocalText());
    ASSERT_TRUE(client->Send("*IDN?\n"));
    EXPECT_TRUE(WaitFor([&] { return handler.Nth(0).lines.size() == 1; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeerCheckAddresses,
    ::testing::Values(AddressCase{"Ipv4", QHostAddress::LocalHost, "127.0.0.1", "127.0.0.1:"},
                      AddressCase{"Ipv4Other127", QHostAddress(QStringLiteral("127.0.0.3")),
                                  "127.0.0.3", "127.0.0.3:"},
                      AddressCase{"Ipv6", QHostAddress::LocalHostIPv6, "::1", "[::1]:"},
                      // Mapped addresses at the server, a plain IPv4 row for the client.
                      AddressCase{"DualStackIpv4Client", QHostAddress::Any, "127.0.0.1", "[::]:"},
                      AddressCase{"DualStackIpv6Client", QHostAddress::Any, "::1", "[::]:"},
                      // An IPv6 socket speaking to an IPv4 server: a mapped row for the client.
                      AddressCase{"MappedClient", QHostAddress::LocalHost, "::ffff:127.0.0.1",
                                  "127.0.0.1:"}),
    [](const ::testing::TestParamInfo<AddressCase> &info) { return info.param.name; });

TEST_F(PeerCheck, ConnectionClosedByItsOwnerBeforeItWasTakenIsRefused)
{
    Listen();
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    {
        // Sent and gone before the event loop runs: nobody can say whose it was any more.
        RawClient client;
        ASSERT_TRUE(client.Connect("127.0.0.1", port));
        ASSERT_TRUE(client.Send("OUT1\n"));
    }
    ASSERT_TRUE(WaitFor([&] { return refused.count() == 1; }));
    EXPECT_EQ(RefusalReason(refused, 0), "the connection's owner cannot be found");
    eventwait::Serve(50);
    EXPECT_TRUE(handler.clients.empty());
    EXPECT_TRUE(server.Clients().empty());
}

// What another user's client does once connected.
enum class Visit { StaysToRead, SendsAndLeaves };

struct ForeignCase
{
    const char *name;
    Visit visit;
    const char *reason;

    // Failures name the case, not its bytes.
    friend void PrintTo(const ForeignCase &c, std::ostream *os) { *os << c.name; }
};

class ForeignUser : public PeerCheck, public ::testing::WithParamInterface<ForeignCase>
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can connect as another user";
        const passwd *nobody = ::getpwnam("nobody");
        const group *nogroup = ::getgrnam("nogroup");
        if (!nobody)
            GTEST_SKIP() << "no user nobody";
        uid = nobody->pw_uid;
        gid = nogroup ? nogroup->gr_gid : nobody->pw_gid;
        Listen();
    }

    // Forks a child that becomes the other user, connects and sends a setting; what it read
    // comes back through reply. 0 from the child means it got as far as sending.
    pid_t Visitor(Visit visit, int &reply)
    {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            return -1;
        const unsigned short serverPort = port;
        const pid_t pid = ::fork();
        if (pid != 0) {
            ::close(channel[1]);
            reply = channel[0];
            return pid;
        }
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(serverPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(3);
        const char setting[] = "OUT1\n";
        if (::send(fd, setting, sizeof setting - 1, MSG_NOSIGNAL) != sizeof setting - 1)
            ::_exit(4);
        if (visit == Visit::SendsAndLeaves)
            ::_exit(0);
        char buffer[512];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            if (::write(channel[1], buffer, static_cast<std::size_t>(n)) != n)
                ::_exit(5);
        }
        ::_exit(0);
    }

    uid_t uid = 0;
    gid_t gid = 0;
};

TEST_P(ForeignUser, IsRefusedBeforeTheHandlerHearsOfIt)
{
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    int reply = -1;
    const pid_t pid = Visitor(GetParam().visit, reply);
    ASSERT_GT(pid, 0);
    int status = -1;
    std::string told;
    if (GetParam().visit == Visit::SendsAndLeaves) {
        // Gone before the server looks.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    } else {
        ::fcntl(reply, F_SETFL, O_NONBLOCK);
        // Served while the child waits for the server's answer and its end.
        const bool ended = WaitFor([&] {
            char buffer[512];
            const ssize_t n = ::read(reply, buffer, sizeof buffer);
            if (n > 0)
                told.append(buffer, static_cast<std::size_t>(n));
            return n == 0;
        });
        // Still waiting for its connection to end: it was let in.
        if (!ended)
            ::kill(pid, SIGKILL);
        EXPECT_TRUE(ended) << "the server kept the connection open; it was told: " << told;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    ::close(reply);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child stopped before sending";
    ASSERT_TRUE(WaitFor([&] { return refused.count() == 1; }));
    EXPECT_EQ(RefusalReason(refused, 0), GetParam().reason);
    if (GetParam().visit == Visit::StaysToRead) {
        EXPECT_EQ(told, std::string(kOtherUser) + "\n");
    }
    eventwait::Serve(50);
    EXPECT_TRUE(handler.clients.empty());
    EXPECT_TRUE(server.Clients().empty());

    // Our own connection right after is let in.
    auto own = Join();
    EXPECT_TRUE(own);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignUser,
                         ::testing::Values(ForeignCase{"StaysToRead", Visit::StaysToRead,
                                                       "the connection belongs to another user"},
                                           ForeignCase{"SendsAndLeaves", Visit::SendsAndLeaves,
                                                       "the connection's owner cannot be found"}),
                         [](const ::testing::TestParamInfo<ForeignCase> &info) {
                             return info.param.name;
                         });
