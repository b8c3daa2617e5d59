// SPDX-License-Identifier: GPL-3.0-or-later
// The listening socket with real clients: lines in and replies out, the limits on clients and on
// what a client may leave unread, listening and closing.
#include "tests/remote/ServerFixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimer>

#include <ostream>

#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using remote::ReceivedLine;
using remote::ScpiError;

namespace {

// Runs a RemoteServer on the test's own thread against raw clients, so a test sends bytes and then
// serves the event loop until the recording handler shows the outcome. A client counts as joined
// once the handler holds it, and handler.Nth(n) then gives what was recorded for it: its lines,
// its reply sink and whether it is gone. Tests that need answers put a function in handler.onLine,
// which gets each line with the sink to reply through. Waits end on a condition, with kDeadlineMs
// as the bound, and the short fixed serves give an unwanted extra event time to show itself.
std::vector<ReceivedLine> Texts(std::initializer_list<const char *> texts)
{
    std::vector<ReceivedLine> lines;
    for (const char *text : texts)
        lines.push_back({text, ScpiError::NoError});
    return lines;
}

} // namespace

class LinesFromClient : public ServerFixture
{
protected:
    // A fatal failure raised inside Listen during SetUp makes gtest skip the test body, so these
    // tests do not go on without a listening server.
    void SetUp() override { Listen(); }
};

// One way to cut a byte stream into writes, with the lines that must come out of it. There must be
// at least one write, as the test takes the last one with back().
struct SplitCase
{
    // Becomes part of the gtest name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char *name;
    std::vector<std::string> writes; // each sent once the server has read the one before
    // The exact lines expected, in order. A line that was rejected has an empty text and carries
    // its error instead.
    std::vector<ReceivedLine> lines;

    // Failures name the case, not its bytes.
    friend void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }
};

class LinesAcrossWrites : public LinesFromClient, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P(LinesAcrossWrites, ReachTheHandlerWholeAndInOrder)
{
    auto client = Join();
    ASSERT_TRUE(client);
    RecordedClient &held = handler.Nth(0);
    const SplitCase &c = GetParam();
    // Sends every piece but the last; that one goes out after the loop, followed by a wait on the
    // result. For HeaderSplit the loop sends "VO" and "LT 1", and the LF that completes the line
    // comes later. A case with one write skips the loop.
    for (std::size_t i = 0; i + 1 < c.writes.size(); ++i) {
        ASSERT_TRUE(client->Send(c.writes[i]));
        // Give the server time to read this piece on its own; a line it completes is there by
        // the time the last piece's are.
        eventwait::Serve(20);
    }
    ASSERT_TRUE(client->Send(c.writes.back()));
    // Waiting for at least the expected count lets a surplus line end the wait too, and the full
    // comparison below then reports it.
    EXPECT_TRUE(WaitFor([&] { return held.lines.size() >= c.lines.size(); }));
    // Time for a line that should not come: in UnfinishedLineWaits the wait ends at "A", and "B"
    // has these 20 ms to turn up wrongly.
    eventwait::Serve(20);
    EXPECT_EQ(held.lines, c.lines);
}

// In LoneCrKept only the CR right before the LF is dropped, so "\r\r\n" leaves "\r". In
// OverlongLineThenNext the 5000 bytes and the 300 after them are one line, which must give a
// single error and end at its LF, leaving "OK" intact. NulInLine passes the length 4, because a
// string built from the bare literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinesAcrossWrites,
    ::testing::Values(SplitCase{"HeaderSplit", {"VO", "LT 1", "\n"}, Texts({"VOLT 1"})},
                      SplitCase{"CrLfSplit", {"*IDN?\r", "\nOUTP?\r\n"}, Texts({"*IDN?", "OUTP?"})},
                      SplitCase{"ManyInOne", {"A\nB\r\nC\n"}, Texts({"A", "B", "C"})},
                      SplitCase{"LoneCrKept", {"A\rB\n", "\r\r\n"}, Texts({"A\rB", "\r"})},
                      SplitCase{"EmptyLines", {"\n\r\n", "X\n"}, Texts({"", "", "X"})},
                      SplitCase{"UnfinishedLineWaits", {"A\nB"}, Texts({"A"})},
                      SplitCase{"OverlongLineThenNext",
                                {std::string(5000, 'V'), std::string(300, 'V') + "\nOK\n"},
                                {{"", ScpiError::TooMuchData}, {"OK", ScpiError::NoError}}},
                      SplitCase{"NulInLine",
                                {std::string("A\0B\n", 4), "C\n"},
                                {{"", ScpiError::InvalidCharacter}, {"C", ScpiError::NoError}}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return info.param.name; });

TEST_F(LinesFromClient, RepliesGoBackEachEndedByOneLf)
{
    handler.onLine = [](const ReceivedLine &line, const auto &reply) {
        reply("got " + line.text);
        // An empty reply is still a reply: the client must get a bare LF for it, seen as the empty
        // line in the expected text.
        reply("");
        reply("end");
    };
    auto client = Join();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->Send("one\r\ntwo\n"));
    const std::string expected = "got one\n\nend\ngot two\n\nend\n";
    // The LF alone ends each reply: a CR before it would stay in the line read.
    std::string raw;
    // Two lines in with three replies each make six lines to read. ReadLine gives them without
    // their LF, which is put back here to compare the whole stream.
    for (int i = 0; i < 6; ++i) {
        const auto line = client->ReadLine(kDeadlineMs);
        ASSERT_TRUE(line) << "after " << raw;
        raw += *line + "\n";
    }
    EXPECT_EQ(raw, expected);
}

TEST_F(LinesFromClient, PeerIsNamedAsTheClientSeesItself)
{
    QSignalSpy changed(&server, &remote::RemoteServer::ClientsChanged);
    auto client = Join();
    ASSERT_TRUE(client);
    EXPECT_EQ(handler.Nth(0).peer, client->LocalText());
    // Fatal on purpose of the indexing below: element 0 exists only if this holds.
    ASSERT_EQ(server.Clients().size(), 1u);
    EXPECT_EQ(server.Clients()[0].peer, client->LocalText());
    EXPECT_EQ(server.Clients()[0].id, handler.clients.begin()->first);
    // The spy was made before the client joined, so the one signal is that of the joining.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LinesFromClient, LastLinesBeforeTheClientClosesStillArrive)
{
    QSignalSpy changed(&server, &remote::RemoteServer::ClientsChanged);
    auto client = Join();
    ASSERT_TRUE(client);
    RecordedClient &held = handler.Nth(0);
    // Only "A" and "B" are ended by an LF. The bytes after them never become a line, and the close
    // must discard them rather than deliver them.
    ASSERT_TRUE(client->Send("A\nB\nunfinished"));
    // The close follows the send at once, so the server may find the data and the end of the
    // stream together and has to read out the lines before it reports the client gone.
    client->Close();
    ASSERT_TRUE(WaitFor([&] { return held.gone; }));
    EXPECT_EQ(held.lines, Texts({"A", "B"}));
    EXPECT_TRUE(server.Clients().empty());
    // One signal for the joining and one for the leaving.
    EXPECT_EQ(changed.count(), 2);
    // The sink of a client gone writes nowhere.
    held.reply("late");
}

TEST_F(LinesFromClient, RepliesAfterTheClientHalfClosedAreNoFault)
{
    auto client = Join();
    ASSERT_TRUE(client);
    RecordedClient &held = handler.Nth(0);
    ASSERT_TRUE(client->Send("A\n"));
    // Ends only the client's sending side. The server takes the end of the stream as the client
    // being gone, although this socket could still receive.
    client->ShutdownWrite();
    ASSERT_TRUE(WaitFor([&] { return held.gone; }));
    EXPECT_EQ(held.lines, Texts({"A"}));
    // The record and its sink outlast the connection, so a handler that answers late ends up here;
    // the call must simply return.
    held.reply("late");
}

// What happens while the handler serves the event loop.
enum class Meanwhile { Nothing, ClientCloses, PanelDisconnects };

struct NestedCase
{
    const char *name;
    Meanwhile meanwhile;

    friend void PrintTo(const NestedCase &c, std::ostream *os) { *os << c.name; }
};

class HandlerServingTheLoop : public LinesFromClient,
                              public ::testing::WithParamInterface<NestedCase>
{
};

// A handler may wait for the panel while serving the event loop: the lines that come meanwhile
// wait for it to return, and so does the news that the client has gone.
TEST_P(HandlerServingTheLoop, GetsTheNextLinesOnlyOnceItReturns)
{
    auto client = Join();
    ASSERT_TRUE(client);
    RecordedClient &held = handler.Nth(0);
    // Whether the client was already reported gone when the nested loop ended, that is, before the
    // handler returned from "first".
    bool goneInside = false;
    handler.onLine = [&](const ReceivedLine &line, const auto &) {
        // Lines two and three come through this same function; without the early return each of
        // them would send two more.
        if (line.text != "first")
            return;
        ASSERT_TRUE(client->Send("second\nthird\n"));
        if (GetParam().meanwhile == Meanwhile::ClientCloses)
            client->Close();
        if (GetParam().meanwhile == Meanwhile::PanelDisconnects) {
            const remote::ClientId id = handler.clients.begin()->first;
            // Posted rather than called, so that the disconnect runs from the loop served just
            // below, while the handler is still inside its call for "first".
            QTimer::singleShot(0, &server, [this, id] { server.Disconnect(id); });
        }
        // Long enough for the two new lines, and the close or disconnect if there is one, to reach
        // the server while this call is still on the stack.
        eventwait::Serve(100);
        goneInside = held.gone;
    };
    ASSERT_TRUE(client->Send("first\n"));
    switch (GetParam().meanwhile) {
    case Meanwhile::Nothing:
        ASSERT_TRUE(WaitFor([&] { return held.lines.size() == 3; }));
        // Leaves time for a false report that the client has gone, before checking that there was
        // none.
        eventwait::Serve(20);
        EXPECT_FALSE(held.gone);
        break;
    case Meanwhile::ClientCloses:
        ASSERT_TRUE(WaitFor([&] { return held.gone; }));
        // The news of a client that closes by itself waits for the handler, because its lines
        // still have to be delivered before it.
        EXPECT_FALSE(goneInside);
        break;
    case Meanwhile::PanelDisconnects:
        ASSERT_TRUE(WaitFor([&] { return held.gone; }));
        // A disconnect asked for on the server's side is not held back: the handler hears of it
        // within its own nested loop.
        EXPECT_TRUE(goneInside);
        EXPECT_TRUE(client->WaitForEnd(kDeadlineMs));
        break;
    }
    eventwait::Serve(20);
    // Disconnecting drops the lines still waiting, so only "first" was ever handed over. A client
    // that closed itself still gets "second" and "third" delivered.
    EXPECT_EQ(held.lines, GetParam().meanwhile == Meanwhile::PanelDisconnects
                              ? Texts({"first"})
                              : Texts({"first", "second", "third"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandlerServingTheLoop,
    ::testing::Values(NestedCase{"ClientStays", Meanwhile::Nothing},
                      NestedCase{"ClientCloses", Meanwhile::ClientCloses},
                      NestedCase{"PanelDisconnects", Meanwhile::PanelDisconnects}),
    [](const ::testing::TestParamInfo<NestedCase> &info) { return info.param.name; });

class ClientLimit : public LinesFromClient
{
};

TEST_F(ClientLimit, FifthClientIsToldWhyAndNeverReachesTheHandler)
{
    std::vector<std::unique_ptr<RawClient>> four;
    // The checks further down spell the limit out as 4 and Nth(4), so a change of kMaxClients has
    // to be carried over to them.
    for (int i = 0; i < remote::RemoteServer::kMaxClients; ++i) {
        four.push_back(Join());
        ASSERT_TRUE(four.back()) << "client " << i;
    }
    QSignalSpy refused(&server, &remote::RemoteServer::ConnectionRefused);
    RawClient fifth;
    // Connects directly, since Join waits for the handler to hold the client: for a refused one it
    // would use up the whole deadline and return null.
    ASSERT_TRUE(fifth.Connect("127.0.0.1", port));
    // Commands the server must not act on. Closing a socket with unread input can reset the
    // connection, and the refusal line has to reach the client nevertheless.
    ASSERT_TRUE(fifth.Send("*IDN?\nOUT1\n"));
    const auto line = fifth.ReadLine(kDeadlineMs);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "-300,\"Device-specific error; too many clients\"");
    EXPECT_TRUE(fifth.WaitForEnd(kDeadlineMs));
    // The refusal is one line and nothing else: neither of the two commands was answered.
    EXPECT_EQ(fifth.Pending(), "");
    EXPECT_EQ(handler.clients.size(), 4u);
    EXPECT_EQ(server.Clients().size(), 4u);
    for (auto &[id, held] : handler.clients)
        EXPECT_TRUE(held.lines.empty()) << id;
    ASSERT_EQ(refused.count(), 1);

    // A place given up is free again.
    four[0]->Close();
    ASSERT_TRUE(WaitFor([&] { return handler.Nth(0).gone; }));
    auto next = Join();
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->Send("*IDN?\n"));
    // Records of clients that have gone keep their place, and the refused one never got any, so
    // the newcomer is the fifth record, index 4.
    EXPECT_TRUE(WaitFor([&] { return handler.Nth(4).lines.size() == 1; }));
}

struct FloodCase
{
    const char *name;
    // Whether the client takes in its replies while it goes on sending.
    bool reads;
    // Whether the server is expected to end the connection before all lines were sent.
    bool dropped;
    std::size_t lines; // at most, each answered with 8 KiB: beyond what the kernels hold

    // Failures name the case, not its bytes.
    friend void PrintTo(const FloodCase &c, std::ostream *os) { *os << c.name; }
};

class ReplyBacklog : public LinesFromClient, public ::testing::WithParamInterface<FloodCase>
{
};

// Each line is answered with 8 KiB; the client sends a line at a time once the one before was
// handled, reading all it was sent or nothing at all.
TEST_P(ReplyBacklog, ClientThatDoesNotReadIsDroppedOneThatReadsIsNot)
{
    // With its LF each reply is 200 bytes, so the 40 replies to a line come to 8000 bytes.
    const std::string reply(199, 'r');
    handler.onLine = [&](const ReceivedLine &, const auto &sink) {
        for (int i = 0; i < 40; ++i)
            sink(reply);
    };
    // A small receive buffer at the client, so that the kernel takes little on its behalf.
    auto client = Join("127.0.0.1", 4096);
    ASSERT_TRUE(client);
    RecordedClient &held = handler.Nth(0);
    const std::size_t lines = GetParam().lines;
    std::size_t replyLines = 0;
    // Stops early once the client is reported gone, which is the expected end of the NotReading
    // case.
    for (std::size_t sent = 0; sent < lines && !held.gone; ++sent) {
        // A failed send is no test failure here: the server may have ended the connection already,
        // and the checks below decide whether it should have.
        if (!client->Send("q\n"))
            break;
        // Client and server share this thread, so the reading client has to empty its socket
        // inside the condition; otherwise its replies would pile up during the wait. One line is
        // in progress at a time: after the send with index sent, sent + 1 lines must have been
        // handled.
        ASSERT_TRUE(WaitFor([&] {
            if (GetParam().reads) {
                // A timeout of 0 takes the lines that are already there and stops when there is
                // none.
                while (client->ReadLine(0))
                    ++replyLines;
            }
            return held.gone || held.lines.size() == sent + 1;
        }));
    }
    if (GetParam().dropped) {
        ASSERT_TRUE(WaitFor([&] { return held.gone; }));
        EXPECT_TRUE(server.Clients().empty());
        // The drop must come before the allowance of lines is used up, or the test would show no
        // limit at all.
        EXPECT_LT(held.lines.size(), lines);
        // More than the limit was answered before it went: not cut at the first full buffer.
        EXPECT_GT(held.lines.size() * 40 * 200,
                  static_cast<std::size_t>(remote::RemoteServer::kMaxUnsentBytes));
        EXPECT_TRUE(client->WaitForEnd(kDeadlineMs));
    } else {
        // The last replies may still be under way when the final line has been handled, so reading
        // goes on until all are counted: 200 lines times 40 replies is 8000.
        EXPECT_TRUE(WaitFor([&] {
            while (client->ReadLine(0))
                ++replyLines;
            return replyLines == lines * 40;
        })) << replyLines;
        EXPECT_FALSE(held.gone);
        EXPECT_EQ(held.lines.size(), lines);
        EXPECT_EQ(server.Clients().size(), 1u);
    }
}

// At 8000 bytes a line, Reading passes 1.6 MB through the connection without a drop, while
// NotReading may cause up to 16 MB before it fails.
INSTANTIATE_TEST_SUITE_P(Cases, ReplyBacklog,
                         ::testing::Values(FloodCase{"Reading", true, false, 200},
                                           FloodCase{"NotReading", false, true, 2000}),
                         [](const ::testing::TestParamInfo<FloodCase> &info) {
                             return info.param.name;
                         });

class Listening : public ServerFixture
{
};

TEST_F(Listening, TextNamesTheBoundAddressAndAPortTakenIsRefused)
{
    QSignalSpy listening(&server, &remote::RemoteServer::ListeningChanged);
    EXPECT_FALSE(server.Listening());
    EXPECT_EQ(server.ListenText(), "");
    Listen();
    EXPECT_TRUE(server.Listening());
    // The port was itself parsed from this text, so what the check adds is the address and the
    // form.
    EXPECT_EQ(server.ListenText(), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(listening.count(), 1);

    // Declared before the server that refers to it, so it is destroyed after it.
    RecordingHandler otherHandler;
    remote::RemoteServer other(otherHandler);
    std::string error;
    // Asks for the very port the fixture's server holds. Failing must leave the second server not
    // listening and with an empty text, and give the reason in error.
    EXPECT_FALSE(other.Listen(QHostAddress::LocalHost, port, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(other.Listening());
    EXPECT_EQ(other.ListenText(), "");
}

TEST_F(Listening, CloseEndsEveryClientAndTheListening)
{
    Listen();
    auto first = Join();
    auto second = Join();
    ASSERT_TRUE(first && second);
    // Made after Listen, so the one signal counted below is that of the closing.
    QSignalSpy listening(&server, &remote::RemoteServer::ListeningChanged);
    server.Close();
    // Checked without serving the loop: Close has told the handler about every client by the time
    // it returns.
    EXPECT_TRUE(handler.Nth(0).gone);
    EXPECT_TRUE(handler.Nth(1).gone);
    EXPECT_TRUE(server.Clients().empty());
    EXPECT_FALSE(server.Listening());
    EXPECT_EQ(server.ListenText(), "");
    EXPECT_EQ(listening.count(), 1);
    EXPECT_TRUE(first->WaitForEnd(kDeadlineMs));
    EXPECT_TRUE(second->WaitForEnd(kDeadlineMs));
    RawClient late;
    // The port field still holds the old number, where nothing may accept a connection any more.
    EXPECT_FALSE(late.Connect("127.0.0.1", port));
}

TEST_F(Listening, DisconnectEndsOneClientAfterItsReplies)
{
    Listen();
    auto first = Join();
    auto second = Join();
    ASSERT_TRUE(first && second);
    const remote::ClientId firstId = handler.clients.begin()->first;
    // Handed over right before the disconnect, with no loop served in between, so the reply may
    // still be unsent when the client is ended. It has to arrive all the same, followed by the end
    // of the stream.
    handler.Nth(0).reply("bye");
    server.Disconnect(firstId);
    // The handler knows at once, before the client has read its last reply.
    EXPECT_TRUE(handler.Nth(0).gone);
    EXPECT_FALSE(handler.Nth(1).gone);
    ASSERT_EQ(server.Clients().size(), 1u);
    EXPECT_NE(server.Clients()[0].id, firstId);
    EXPECT_EQ(first->ReadLine(kDeadlineMs), "bye");
    EXPECT_TRUE(first->WaitForEnd(kDeadlineMs));
    // Unknown or gone: nothing happens.
    server.Disconnect(firstId);
    server.Disconnect(-1);
    EXPECT_EQ(server.Clients().size(), 1u);
}

TEST_F(Listening, ListeningAgainEndsTheClientsOfTheAddressBefore)
{
    Listen();
    auto client = Join();
    ASSERT_TRUE(client);
    // Asks the system for a port again and stores the new one in port, so the Join below goes to
    // the new socket.
    Listen();
    EXPECT_TRUE(handler.Nth(0).gone);
    EXPECT_TRUE(server.Listening());
    auto next = Join();
    EXPECT_TRUE(next);
}

TEST_F(Listening, ServerGoneTellsTheHandlerItsClientsAreGone)
{
    // Outlives the server made next, which reports to it from its destructor. TearDown looks only
    // at the fixture's own handler, so the breaches of this one are checked by hand below.
    RecordingHandler own;
    auto alone = std::make_unique<remote::RemoteServer>(own);
    std::string error;
    ASSERT_TRUE(alone->Listen(QHostAddress::LocalHost, 0, &error)) << error;
    const std::string text = alone->ListenText();
    RawClient client;
    // The port follows the last colon; searching from the end also suits addresses that contain
    // colons.
    ASSERT_TRUE(client.Connect("127.0.0.1", std::stoi(text.substr(text.rfind(':') + 1))));
    ASSERT_TRUE(WaitFor([&] { return own.clients.size() == 1; }));
    // A copy, to be called once the server it came from no longer exists.
    const auto sink = own.Nth(0).reply;
    // Destroys the server while a client is connected; the handler must hear of the loss before
    // this returns.
    alone.reset();
    EXPECT_TRUE(own.Nth(0).gone);
    EXPECT_TRUE(own.breaches.empty());
    sink("after the server"); // writes nowhere, harms nothing
    EXPECT_TRUE(client.WaitForEnd(kDeadlineMs));
}

// The server's own end of a client's connection, found among this process's descriptors by its
// two ends; -1 when there is none.
int ServerEndOf(unsigned short serverPort, unsigned short clientPort)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const int fd = name.toInt();
        // Fresh for each descriptor, because the calls below overwrite the lengths with the size
        // they filled in.
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        // Passes over whatever is not a connected IPv4 socket: getsockname fails on files and
        // pipes, and getpeername on the listening socket, which has no peer.
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 ||
            local.ss_family != AF_INET || peer.ss_family != AF_INET)
            continue;
        // The client's socket belongs to this process as well, with the same two ports the other
        // way round, so local and peer must each match. Ports are stored in network byte order,
        // hence ntohs.
        if (ntohs(reinterpret_cast<sockaddr_in *>(&local)->sin_port) == serverPort &&
            ntohs(reinterpret_cast<sockaddr_in *>(&peer)->sin_port) == clientPort)
            return fd;
    }
    return -1;
}

// Reads an option of type int and gives -1 if the call fails, a value the comparisons here do not
// expect.
int SocketOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

TEST_F(LinesFromClient, EveryClientHasKeepaliveThatFindsAVanishedPeerWithinMinutes)
{
    using remote::RemoteServer;
    auto client = Join();
    ASSERT_TRUE(client);
    const int fd = ServerEndOf(port, client->LocalPort());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(SocketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), RemoteServer::kKeepAliveIdleS);
    EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), RemoteServer::kKeepAliveIntervalS);
    EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), RemoteServer::kKeepAliveCount);
    // A silent peer is given up after the idle time plus count probes, one interval apart; this
    // sum must stay within 300 seconds.
    EXPECT_LE(RemoteServer::kKeepAliveIdleS +
                  RemoteServer::kKeepAliveIntervalS * RemoteServer::kKeepAliveCount,
              5 * 60);
}

struct SilenceCase
{
    const char *name;
    QHostAddress listen;
    // Whether ClientSilent is expected for a server listening on that address.
    bool said;

    // Failures name the case, not its bytes.
    friend void PrintTo(const SilenceCase &c, std::ostream *os) { *os << c.name; }
};

class Silence : public ServerFixture, public ::testing::WithParamInterface<SilenceCase>
{
};

// Short, to keep the test quick, yet eight times the 50 ms between the lines of the talking
// client, which leaves room for a slow machine.
constexpr int kShortIdleMs = 400;

TEST_P(Silence, IsSaidOfAClientOnTheNetworkOnceAndNotOfOneThatSpeaks)
{
    server.SetIdleTime(kShortIdleMs);
    Listen(GetParam().listen);
    QSignalSpy silent(&server, &remote::RemoteServer::ClientSilent);
    auto quiet = Join();
    auto talking = Join();
    ASSERT_TRUE(quiet && talking);
    const remote::ClientId quietId = handler.clients.begin()->first;
    if (!GetParam().said) {
        // Four idle times, 1600 ms, in which neither client says a word and still no signal may
        // come.
        eventwait::Serve(4 * kShortIdleMs);
        EXPECT_EQ(silent.count(), 0);
        return;
    }
    // The talking one sends more often than the idle time.
    const bool saidOfQuiet = WaitFor([&] {
        talking->Send("*IDN?\n");
        eventwait::Serve(kShortIdleMs / 8);
        return silent.count() >= 1;
    });
    ASSERT_TRUE(saidOfQuiet);
    // The first signal must name the client that never sent anything.
    EXPECT_EQ(silent.at(0).at(0).value<remote::ClientId>(), quietId);
    // Said once for one silence; a line starts the count again. The talking one, left alone,
    // falls silent too.
    ASSERT_TRUE(WaitFor([&] { return silent.count() >= 2; }));
    // The second is the other client's, which shows that the first was not reported again for the
    // same silence.
    EXPECT_NE(silent.at(1).at(0).value<remote::ClientId>(), quietId);
    ASSERT_TRUE(quiet->Send("*IDN?\n"));
    EXPECT_TRUE(WaitFor([&] { return silent.count() >= 3; }));
    // The new line ended the first silence, so a second one is reported for the same client.
    EXPECT_EQ(silent.at(2).at(0).value<remote::ClientId>(), quietId);
}

INSTANTIATE_TEST_SUITE_P(Cases, Silence,
                         ::testing::Values(SilenceCase{"Network", QHostAddress::AnyIPv4, true},
                                           SilenceCase{"Loopback", QHostAddress::LocalHost, false}),
                         [](const ::testing::TestParamInfo<SilenceCase> &info) {
                             return info.param.name;
                         });
