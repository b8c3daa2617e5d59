// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback owner check with real connections: ours are let in however they come, another
// user's are turned away before the handler hears of them, whatever local address its client
// bound, and so is one whose owner is gone. The limits come before the look-up, which keeps the
// connection unserved until it has answered, and never the UI thread.
#include "tests/remote/ServerFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <ostream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kOtherUser[] = "-300,\"Device-specific error; the connection belongs to another user\"";

// What another user's client does once connected.
enum class Visit { StaysToRead, SendsAndLeaves };

// Forks a child that becomes uid and gid, binds from (an IPv4 address, or none), connects to
// 127.0.0.1 at port and sends a setting; what it read comes back through reply. 0 from the
// child means it got as far as sending.
pid_t Visitor(uid_t uid, gid_t gid, unsigned short port, const char *from, Visit visit, int &reply)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (from && ::inet_pton(AF_INET, from, &local.sin_addr) != 1)
        return -1;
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
    if (fd < 0 || (from && ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0))
        ::_exit(3);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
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

// "0100007F:9C40": an IPv4 end as the kernel's table prints it on this machine.
std::string TableEnd(const std::string &text)
{
    const std::size_t colon = text.rfind(':');
    in_addr address{};
    if (::inet_pton(AF_INET, text.substr(0, colon).c_str(), &address) != 1)
        return {};
    std::uint32_t word = 0;
    std::memcpy(&word, &address, sizeof word);
    char out[32];
    std::snprintf(out, sizeof out, "%08X:%04X", word, std::stoi(text.substr(colon + 1)));
    return out;
}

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
    // Faster than the connection rate lets in: that limit is not what this is about.
    server.SetConnectionRate(1000, 1000);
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

struct ForeignCase
{
    const char *name;
    Visit visit;
    const char *reason;

    // Failures name the case, not its bytes.
    friend void PrintTo(const ForeignCase &c, std::ostream *os) { *os << c.name; }
};

// Another user of this machine, nobody, is at hand (root only can become it).
class OtherUser : public PeerCheck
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

    pid_t Visitor(Visit visit, int &reply, const char *from = nullptr)
    {
        return ::Visitor(uid, gid, port, from, visit, reply);
    }

    // Serves the event loop until the child's connection has ended, what it was told in told.
    // False (the child killed) when the server kept it open.
    bool VisitEnds(pid_t pid, int reply, std::string &told)
    {
        ::fcntl(reply, F_SETFL, O_NONBLOCK);
        const bool ended = WaitFor([&] {
            char buffer[512];
            const ssize_t n = ::read(reply, buffer, sizeof buffer);
            if (n > 0)
                told.append(buffer, static_cast<std::size_t>(n));
            return n == 0;
        });
        if (!ended)
            ::kill(pid, SIGKILL);
        int status = -1;
        ::waitpid(pid, &status, 0);
        ::close(reply);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the child stopped before sending: " << status;
        return ended;
    }

    uid_t uid = 0;
    gid_t gid = 0;
};

class ForeignUser : public OtherUser, public ::testing::WithParamInterface<ForeignCase>
{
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

TEST_F(OtherUser, ClientLimitComesBeforeTheLookUp)
{
    std::vector<std::unique_ptr<RawClient>> four;
    for (int i = 0; i < remote::RemoteServer::kMaxClients; ++i) {
        four.push_back(Join());
        ASSERT_TRUE(four.back()) << "client " << i;
    }
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    int reply = -1;
    const pid_t pid = Visitor(Visit::StaysToRead, reply);
    ASSERT_GT(pid, 0);
    std::string told;
    EXPECT_TRUE(VisitEnds(pid, reply, told)) << told;
    EXPECT_EQ(told, "-300,\"Device-specific error; too many clients\"\n");
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(RefusalReason(refused, 0), "too many clients");
    EXPECT_EQ(handler.clients.size(), 4u);
}

TEST_F(PeerCheck, ConnectionRateComesFirstAndRefillsWithTime)
{
    Listen();
    server.SetConnectionRate(2, 0.001);
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    auto first = Join();
    auto second = Join();
    ASSERT_TRUE(first && second);
    RawClient third;
    ASSERT_TRUE(third.Connect("127.0.0.1", port));
    ASSERT_TRUE(third.Send("*IDN?\n"));
    const auto line = third.ReadLine(kDeadlineMs);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "-300,\"Device-specific error; too many connections in a short time\"");
    EXPECT_TRUE(third.WaitForEnd(kDeadlineMs));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(RefusalReason(refused, 0), "too many connections in a short time");
    EXPECT_EQ(handler.clients.size(), 2u);

    // A rate that refills at once lets the next one in.
    server.SetConnectionRate(2, 1000);
    EXPECT_TRUE(Join());
}

struct HeldCase
{
    const char *name;
    bool ours;

    // Failures name the case, not its bytes.
    friend void PrintTo(const HeldCase &c, std::ostream *os) { *os << c.name; }
};

// The owner tables are a pipe the test writes: the look-up waits on it as it would on a large
// table, while the UI thread serves on.
class HeldUnserved : public PeerCheck, public ::testing::WithParamInterface<HeldCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tables.isValid());
        fifo = tables.filePath(QStringLiteral("tcp")).toStdString();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        server.SetOwnerTables({fifo});
        Listen();
    }
    void TearDown() override
    {
        // A look-up still waiting for the pipe is let go: its end, then nothing.
        if (writer < 0)
            writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        PeerCheck::TearDown();
    }

    QTemporaryDir tables;
    std::string fifo;
    int writer = -1;
};

TEST_P(HeldUnserved, UntilItsOwnersRowIsReadAndNoFurther)
{
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    RawClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", port));
    ASSERT_TRUE(client.Send("*IDN?\n"));
    eventwait::Serve(300);
    EXPECT_TRUE(handler.clients.empty());
    EXPECT_TRUE(server.Clients().empty());
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(client.Pending(), "");

    // Read and write, so that it opens whether or not a look-up has opened its end.
    writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const uid_t owner = GetParam().ours ? ::getuid() : ::getuid() + 1;
    const std::string ours = "127.0.0.1:" + std::to_string(port);
    const auto row = [](const std::string &local, const std::string &remote, uid_t uid) {
        return "   1: " + TableEnd(local) + " " + TableEnd(remote) +
               " 01 00000000:00000000 00:00000000 00000000 " + std::to_string(uid) +
               "        0 4711 1 0000000000000000 20 4 30 10 -1\n";
    };
    const std::string text =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n" +
        row(ours, client.LocalText(), 0) + row(client.LocalText(), ours, owner);
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The pipe stays open: a look-up reading on past its row would wait here for ever.
    if (GetParam().ours) {
        ASSERT_TRUE(WaitFor([&] { return handler.clients.size() == 1; }));
        EXPECT_TRUE(WaitFor([&] { return handler.Nth(0).lines.size() == 1; }));
        EXPECT_EQ(handler.Nth(0).lines.at(0).text, "*IDN?");
        EXPECT_EQ(refused.count(), 0);
    } else {
        const auto line = client.ReadLine(kDeadlineMs);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, kOtherUser);
        ASSERT_EQ(refused.count(), 1);
        EXPECT_TRUE(handler.clients.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldUnserved,
                         ::testing::Values(HeldCase{"Ours", true}, HeldCase{"AnotherUsers", false}),
                         [](const ::testing::TestParamInfo<HeldCase> &info) {
                             return info.param.name;
                         });

// ---- A client bound to another address of this machine ---------------------------------------
// The machine may have no address but loopback's: the cases run in a network namespace of their
// own whose loopback also holds kOtherAddress, this program run again inside it.

namespace {

constexpr char kOtherAddress[] = "192.0.2.2";
constexpr char kInNamespace[] = "PSU_TEST_IN_NETWORK_NAMESPACE";

// In the child after fork: only system calls. 0, or why it could not.
int MakeNamespace()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return 77;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 78;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        return 78;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        return 78;
    ifreq alias{};
    std::strncpy(alias.ifr_name, "lo:1", IFNAMSIZ - 1);
    auto *address = reinterpret_cast<sockaddr_in *>(&alias.ifr_addr);
    address->sin_family = AF_INET;
    if (::inet_pton(AF_INET, kOtherAddress, &address->sin_addr) != 1 ||
        ::ioctl(fd, SIOCSIFADDR, &alias) != 0)
        return 78;
    address->sin_addr.s_addr = htonl(0xffffffff);
    if (::ioctl(fd, SIOCSIFNETMASK, &alias) != 0)
        return 78;
    ::close(fd);
    return 0;
}

} // namespace

TEST(PeerCheckOtherAddress, RunsInANetworkNamespaceOfItsOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a network namespace needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN)";
    const std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=PeerCheckInNamespace.*";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char *const argv[] = {const_cast<char *>(self.c_str()), filter.data(), disabled.data(),
                          nullptr};
    ::setenv(kInNamespace, "1", 1);
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int made = MakeNamespace();
        if (made != 0)
            ::_exit(made);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::execv(self.c_str(), argv);
        ::_exit(79);
    }
    ::unsetenv(kInNamespace);
    ::close(output[1]);
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    for (;;) {
        pollfd ready{output[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "the run in the namespace did not end";
            break;
        }
        if (::poll(&ready, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespace can be made here (unshare refused)";
    if (WEXITSTATUS(status) == 78)
        GTEST_SKIP() << "the namespace's loopback cannot be given " << kOtherAddress;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    // Both cases ran, not skipped.
    EXPECT_NE(said.find("[  PASSED  ] 2 tests"), std::string::npos) << said;
}

// Run only by the test above, inside its namespace.
class PeerCheckInNamespace : public OtherUser
{
protected:
    void SetUp() override
    {
        if (!std::getenv(kInNamespace))
            GTEST_SKIP() << "runs inside the namespace PeerCheckOtherAddress makes";
        OtherUser::SetUp();
    }
};

TEST_F(PeerCheckInNamespace, DISABLED_AnotherUsersClientIsRefused)
{
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    int reply = -1;
    const pid_t pid = Visitor(Visit::StaysToRead, reply, kOtherAddress);
    ASSERT_GT(pid, 0);
    std::string told;
    EXPECT_TRUE(VisitEnds(pid, reply, told)) << "let in; it was told: " << told;
    EXPECT_EQ(told, std::string(kOtherUser) + "\n");
    ASSERT_TRUE(WaitFor([&] { return refused.count() == 1; }));
    EXPECT_EQ(RefusalReason(refused, 0), "the connection belongs to another user");
    eventwait::Serve(50);
    EXPECT_TRUE(handler.clients.empty());
    EXPECT_TRUE(server.Clients().empty());
}

TEST_F(PeerCheckInNamespace, DISABLED_OwnClientIsLetIn)
{
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    RawClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", port, kOtherAddress));
    ASSERT_EQ(client.LocalText().rfind(std::string(kOtherAddress) + ":", 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return handler.clients.size() == 1; }))
        << (refused.isEmpty() ? "" : RefusalReason(refused, 0));
    EXPECT_EQ(handler.Nth(0).peer, client.LocalText());
    ASSERT_TRUE(client.Send("*IDN?\n"));
    EXPECT_TRUE(WaitFor([&] { return handler.Nth(0).lines.size() == 1; }));
}
