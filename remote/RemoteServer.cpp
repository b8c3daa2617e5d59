// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteServer.h"

#include "remote/PeerOwner.h"
#include "remote/ScpiError.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace remote {

namespace {

// Bytes taken from a socket at a time: Qt's own buffer holds no more, so what a client sends
// waits in the kernel (and, once that is full, at the client) until its lines are handled.
constexpr qint64 kReadChunk = 4096;
// A refused connection is given this long to read why before it is cut off, and no more than
// kMaxRefusing of them wait at once.
constexpr int kRefusalLingerMs = 5000;
constexpr int kMaxRefusing = 16;
// Connections taken from the listen queue in one pass of the event loop.
constexpr int kAcceptBatch = 4;

SocketEndpoint EndpointOf(const QHostAddress &address, quint16 port)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return SocketEndpoint::Ipv4(address.toIPv4Address(), port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::array<std::uint8_t, 16> copy{};
    std::copy(std::begin(bytes.c), std::end(bytes.c), copy.begin());
    return SocketEndpoint::Ipv6(copy, port);
}

// "127.0.0.1:40312", a mapped IPv4 address as IPv4, "[::1]:40312".
std::string EndpointText(const QHostAddress &address, quint16 port)
{
    const SocketEndpoint endpoint = EndpointOf(address, port);
    const auto &a = endpoint.address;
    const bool mapped = std::all_of(a.begin(), a.begin() + 10, [](auto b) { return b == 0; }) &&
                        a[10] == 0xff && a[11] == 0xff;
    QString host;
    if (mapped) {
        host = QStringLiteral("%1.%2.%3.%4").arg(a[12]).arg(a[13]).arg(a[14]).arg(a[15]);
    } else {
        Q_IPV6ADDR bytes;
        std::copy(a.begin(), a.end(), std::begin(bytes.c));
        host = QStringLiteral("[%1]").arg(QHostAddress(bytes).toString());
    }
    return (host + QLatin1Char(':') + QString::number(port)).toStdString();
}

void KeepAlive(qintptr descriptor)
{
    const int fd = static_cast<int>(descriptor);
    const int on = 1;
    const int idle = RemoteServer::kKeepAliveIdleS;
    const int interval = RemoteServer::kKeepAliveIntervalS;
    const int count = RemoteServer::kKeepAliveCount;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// Looks up connections' owners on a thread of its own, one after another, and hands each answer
// to the UI thread as a queued call on context. Reading the tables takes as long as they are
// large, which the UI thread must not wait for. The thread starts with the first question and
// ends with this object, which must go before context.
class OwnerLookups
{
public:
    using Answer = std::function<void(std::uint64_t serial, std::optional<uid_t> owner)>;

    OwnerLookups(QObject &context, Answer answer) : context_(context), answer_(std::move(answer)) {}
    ~OwnerLookups()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }
    OwnerLookups(const OwnerLookups &) = delete;
    OwnerLookups &operator=(const OwnerLookups &) = delete;

    // False when the question cannot be asked (no thread to be had): nobody answers it.
    bool Ask(std::uint64_t serial, const SocketEndpoint &peer, const SocketEndpoint &ours,
             const std::vector<std::string> &tables)
    {
        try {
            if (!thread_.joinable())
                thread_ = std::thread([this] { Run(); });
            const std::lock_guard<std::mutex> lock(mutex_);
            questions_.push_back({serial, peer, ours, tables});
        } catch (const std::exception &) {
            return false;
        }
        wake_.notify_one();
        return true;
    }

private:
    struct Question
    {
        std::uint64_t serial;
        SocketEndpoint peer, ours;
        std::vector<std::string> tables;
    };

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !questions_.empty(); });
            if (stop_)
                return;
            const Question question = std::move(questions_.front());
            questions_.pop_front();
            lock.unlock();
            // The peer's socket ends at our address: its row lists the peer as local, us as
            // remote.
            std::optional<uid_t> owner;
            try {
                owner = question.tables.empty()
                            ? LookUpSocketOwner(question.peer, question.ours)
                            : LookUpSocketOwner(question.peer, question.ours, question.tables);
            } catch (const std::exception &) {
                owner.reset(); // not found: refused
            }
            QMetaObject::invokeMethod(
                &context_,
                [answer = answer_, serial = question.serial, owner] { answer(serial, owner); },
                Qt::QueuedConnection);
            lock.lock();
        }
    }

    QObject &context_;
    const Answer answer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Question> questions_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace

struct Connection
{
    ClientId id = 0;
    bool known = false; // the handler has given its id
    std::string peer;
    QTcpSocket *socket = nullptr; // null once the client is gone
    LineSplitter splitter;
    bool delivering = false;
    // Removed while its lines were being handed on: the socket, ended once that is over.
    QTcpSocket *retired = nullptr;
    bool retiredCut = false;
    bool peerGone = false;     // closed by the peer while its lines were being handed on
    QTimer *silence = nullptr; // network mode: restarted by every read
};

// A connection whose owner is being looked up: not yet a client, nothing read from it.
struct Awaiting
{
    std::uint64_t serial = 0;
    QTcpSocket *socket = nullptr;
    std::string peer;
};

struct RemoteServer::Impl
{
    Impl(RemoteServer &q, LineHandler &handler) : q(q), handler(handler) {}
    // The look-up thread ends while the context its answers go to is still there.
    ~Impl() { lookups.reset(); }

    void Accept();
    // Why no new connection may come now: the reply's text, or empty when one may. Nothing of
    // the connection is looked at.
    std::string EarlyRefusal();
    // Out of connections for now: none taken until the rate gives one.
    void PauseForRate();
    void Resume();
    // The owner of an awaited connection is known (or cannot be found).
    void OwnerKnown(std::uint64_t serial, std::optional<uid_t> owner);
    // Makes a connection a client and hands the handler what it sent so far.
    void Admit(QTcpSocket *socket, const std::string &peer);
    void Refuse(QTcpSocket *socket, const std::string &peer, const std::string &reason);
    void Deliver(const std::shared_ptr<Connection> &client);
    void PeerClosed(const std::shared_ptr<Connection> &client);
    void Write(const std::shared_ptr<Connection> &client, const std::string &line);
    enum class Ending { Graceful, Cut };
    // Detaches the client and tells the handler, at once or, while the handler may be the
    // caller, from the event loop.
    void Remove(const std::shared_ptr<Connection> &client, Ending ending, bool tellLater = false);
    void RemoveAll();
    void DropAwaiting();
    // Closes a socket no longer a client's (after its replies, unless cut) and deletes it.
    void End(QTcpSocket *socket, Ending ending);
    // Tells the handler of the clients removed and not yet told of.
    void TellGone();

    RemoteServer &q;
    LineHandler &handler;
    QTcpServer server;
    std::vector<std::shared_ptr<Connection>> clients;
    std::vector<ClientId> untold;
    std::vector<Awaiting> awaiting;
    std::uint64_t nextSerial = 1;
    bool acceptQueued = false; // a later pass of Accept is posted
    bool paused = false;       // for the connection rate
    unsigned pauses = 0;       // which pause a timer ends
    int refusing = 0;
    bool loopbackOnly = false; // listening on a loopback address
    // The connection rate: tokens left, refilled with time, one taken by each connection.
    int burst = kConnectionBurst;
    double perSecond = kConnectionsPerSecond;
    double tokens = kConnectionBurst;
    std::chrono::steady_clock::time_point refilled = std::chrono::steady_clock::now();
    int idleMs = kNetworkIdleMs;
    std::vector<std::string> ownerTables; // empty: the kernel's
    std::unique_ptr<OwnerLookups> lookups;
    // The context of every connection to a socket; it goes before the server (and the sockets
    // it holds), so that nothing reaches this object while they are torn down.
    QObject context;
};

void RemoteServer::Impl::Accept()
{
    // A few at a time, the rest in a later pass: a process connecting in a loop must not hold
    // the UI thread even with refusals.
    for (int taken = 0; !paused && server.hasPendingConnections(); ++taken) {
        if (taken == kAcceptBatch) {
            if (!acceptQueued) {
                acceptQueued = true;
                QTimer::singleShot(0, &context, [this] {
                    acceptQueued = false;
                    Accept();
                });
            }
            return;
        }
        QTcpSocket *socket = server.nextPendingConnection();
        const std::string peer = EndpointText(socket->peerAddress(), socket->peerPort());
        KeepAlive(socket->socketDescriptor());
        // The limits come before anything that costs: a process connecting in a loop is turned
        // away without a look-up.
        const std::string reason = EarlyRefusal();
        if (!reason.empty()) {
            Refuse(socket, peer, reason);
            if (tokens < 1)
                PauseForRate();
            continue;
        }
        socket->setReadBufferSize(kReadChunk);
        const SocketEndpoint peerEnd = EndpointOf(socket->peerAddress(), socket->peerPort());
        // On loopback every connection is this machine's, whatever address its client bound:
        // each one's owner is looked up. On the network, one from loopback is too.
        if (!loopbackOnly && !peerEnd.IsLoopback()) {
            Admit(socket, peer);
            continue;
        }
        if (!lookups) {
            lookups = std::make_unique<OwnerLookups>(
                context, [this](std::uint64_t serial, std::optional<uid_t> owner) {
                    OwnerKnown(serial, owner);
                });
        }
        const std::uint64_t serial = nextSerial++;
        if (!lookups->Ask(serial, peerEnd, EndpointOf(socket->localAddress(), socket->localPort()),
                          ownerTables)) {
            Refuse(socket, peer, "the connection's owner cannot be found");
            continue;
        }
        awaiting.push_back({serial, socket, peer});
    }
}

void RemoteServer::Impl::PauseForRate()
{
    // What comes meanwhile waits in the kernel's listen queue (or is turned away by the kernel
    // once that is full) and costs nothing here; it is taken when the rate allows.
    paused = true;
    server.pauseAccepting();
    const double wait = perSecond > 0 ? (1 - tokens) / perSecond : 1e9;
    const int ms = static_cast<int>(std::min(wait * 1000 + 1, 3600.0 * 1000));
    QTimer::singleShot(ms, &context, [this, pause = ++pauses] {
        if (pause == pauses)
            Resume();
    });
}

void RemoteServer::Impl::Resume()
{
    ++pauses; // a pause's timer still to come ends nothing
    if (!paused)
        return;
    paused = false;
    server.resumeAccepting();
    QTimer::singleShot(0, &context, [this] { Accept(); });
}

std::string RemoteServer::Impl::EarlyRefusal()
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - refilled).count();
    refilled = now;
    tokens = std::min<double>(burst, tokens + seconds * perSecond);
    if (tokens < 1)
        return "too many connections in a short time";
    tokens -= 1;
    if (clients.size() + awaiting.size() >= static_cast<std::size_t>(kMaxClients))
        return "too many clients";
    return {};
}

void RemoteServer::Impl::OwnerKnown(std::uint64_t serial, std::optional<uid_t> owner)
{
    const auto it = std::find_if(awaiting.begin(), awaiting.end(),
                                 [serial](const Awaiting &a) { return a.serial == serial; });
    if (it == awaiting.end())
        return; // dropped meanwhile
    const Awaiting entry = *it;
    awaiting.erase(it);
    // One refusal for either reason: each text then stays whole in the program's data, rather
    // than composed in pieces at each call.
    const char *why = !owner                 ? "the connection's owner cannot be found"
                      : *owner != ::getuid() ? "the connection belongs to another user"
                                             : nullptr;
    if (why)
        Refuse(entry.socket, entry.peer, why);
    else
        Admit(entry.socket, entry.peer);
}

void RemoteServer::Impl::Admit(QTcpSocket *socket, const std::string &peer)
{
    auto client = std::make_shared<Connection>();
    client->peer = peer;
    client->socket = socket;
    const std::weak_ptr<Connection> weak = client;
    QObject::connect(socket, &QTcpSocket::readyRead, &context, [this, weak] {
        if (const auto c = weak.lock())
            Deliver(c);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, &context, [this, weak] {
        if (const auto c = weak.lock())
            PeerClosed(c);
    });
    if (!loopbackOnly) {
        client->silence = new QTimer(socket);
        client->silence->setSingleShot(true);
        client->silence->setInterval(idleMs);
        QObject::connect(client->silence, &QTimer::timeout, &context, [this, weak] {
            const auto c = weak.lock();
            if (c && c->socket && c->known)
                emit q.ClientSilent(c->id);
        });
        client->silence->start();
    }
    clients.push_back(client);
    client->id = handler.Connected(peer, [this, weak](const std::string &line) {
        if (const auto c = weak.lock())
            Write(c, line);
    });
    client->known = true;
    emit q.ClientsChanged();
    // Bytes that came with the connection, or while its owner was looked up, raise no readyRead
    // of their own; nor does an end that came meanwhile.
    if (socket->state() == QAbstractSocket::ConnectedState)
        Deliver(client);
    else
        PeerClosed(client);
}

void RemoteServer::Impl::Refuse(QTcpSocket *socket, const std::string &peer,
                                const std::string &reason)
{
    emit q.ConnectionRefused(peer, reason);
    const std::string line = ErrorReply(-300, "Device-specific error; " + reason) + "\n";
    socket->write(line.data(), static_cast<qint64>(line.size()));
    socket->flush();
    if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState ||
        refusing >= kMaxRefusing) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The line is with the kernel: end our side after it, and keep reading (and dropping) what
    // the peer sends until it closes, since closing with its bytes unread would reset the
    // connection and could take the line with it.
    ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    ++refusing;
    QObject::connect(socket, &QObject::destroyed, &context, [this] { --refusing; });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kRefusalLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void RemoteServer::Impl::Deliver(const std::shared_ptr<Connection> &client)
{
    // A handler that serves the event loop must not have the next lines handed to it inside.
    if (client->delivering)
        return;
    client->delivering = true;
    char buffer[kReadChunk];
    while (client->socket && client->socket->bytesAvailable() > 0) {
        const qint64 n = client->socket->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (client->silence)
            client->silence->start();
        for (const ReceivedLine &line :
             client->splitter.Feed({buffer, static_cast<std::size_t>(n)})) {
            handler.Received(client->id, line);
            if (!client->socket)
                break;
        }
    }
    client->delivering = false;
    if (client->retired) {
        End(client->retired, client->retiredCut ? Ending::Cut : Ending::Graceful);
        client->retired = nullptr;
    }
    if (client->peerGone && client->socket)
        Remove(client, Ending::Graceful);
}

void RemoteServer::Impl::PeerClosed(const std::shared_ptr<Connection> &client)
{
    client->peerGone = true;
    // Its last lines are still in the socket's buffer: they go to the handler first.
    Deliver(client);
}

void RemoteServer::Impl::Write(const std::shared_ptr<Connection> &client, const std::string &line)
{
    QTcpSocket *socket = client->socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line).push_back('\n');
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (socket->bytesToWrite() <= kMaxUnsentBytes)
        return;
    // What the kernel still takes is not waiting on us.
    socket->flush();
    if (socket->bytesToWrite() > kMaxUnsentBytes && client->known)
        Remove(client, Ending::Cut, true);
}

void RemoteServer::Impl::Remove(const std::shared_ptr<Connection> &entry, Ending ending,
                                bool tellLater)
{
    const std::shared_ptr<Connection> client = entry; // entry may be the list's own
    QTcpSocket *socket = client->socket;
    if (!socket)
        return;
    client->socket = nullptr;
    if (client->silence)
        client->silence->stop();
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
    QObject::disconnect(socket, nullptr, &context, nullptr);
    if (client->delivering) {
        // A handler serving the event loop may have been reached from this socket's own
        // signal: a delete in that loop would pull the socket from under it.
        client->retired = socket;
        client->retiredCut = ending == Ending::Cut;
    } else {
        End(socket, ending);
    }
    untold.push_back(client->id);
    if (!tellLater)
        TellGone();
    else if (untold.size() == 1)
        QTimer::singleShot(0, &context, [this] { TellGone(); });
}

void RemoteServer::Impl::End(QTcpSocket *socket, Ending ending)
{
    if (ending == Ending::Cut || socket->state() == QAbstractSocket::UnconnectedState) {
        socket->abort();
        socket->deleteLater();
    } else {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
    }
}

void RemoteServer::Impl::TellGone()
{
    if (untold.empty())
        return;
    const std::vector<ClientId> gone = std::move(untold);
    untold.clear();
    for (const ClientId id : gone)
        handler.Disconnected(id);
    emit q.ClientsChanged();
}

void RemoteServer::Impl::RemoveAll()
{
    DropAwaiting();
    while (!clients.empty())
        Remove(clients.front(), Ending::Graceful);
}

void RemoteServer::Impl::DropAwaiting()
{
    // Their answers, when they come, find nothing.
    for (const Awaiting &entry : awaiting) {
        entry.socket->abort();
        entry.socket->deleteLater();
    }
    awaiting.clear();
}

RemoteServer::RemoteServer(LineHandler &handler, QObject *parent)
    : QObject(parent), impl_(std::make_unique<Impl>(*this, handler))
{
    connect(&impl_->server, &QTcpServer::newConnection, &impl_->context,
            [this] { impl_->Accept(); });
}

RemoteServer::~RemoteServer()
{
    blockSignals(true);
    impl_->RemoveAll();
    impl_->TellGone();
}

bool RemoteServer::Listen(const QHostAddress &address, quint16 port, std::string *error)
{
    Close();
    if (!impl_->server.listen(address, port)) {
        if (error)
            *error = impl_->server.errorString().toStdString();
        return false;
    }
    impl_->loopbackOnly = EndpointOf(impl_->server.serverAddress(), 0).IsLoopback();
    impl_->paused = false;
    ++impl_->pauses;
    emit ListeningChanged();
    return true;
}

void RemoteServer::Close()
{
    impl_->RemoveAll();
    if (!impl_->server.isListening())
        return;
    impl_->server.close();
    emit ListeningChanged();
}

bool RemoteServer::Listening() const
{
    return impl_->server.isListening();
}

std::string RemoteServer::ListenText() const
{
    if (!impl_->server.isListening())
        return {};
    return EndpointText(impl_->server.serverAddress(), impl_->server.serverPort());
}

std::vector<RemoteServer::Client> RemoteServer::Clients() const
{
    std::vector<Client> list;
    for (const auto &client : impl_->clients) {
        if (client->known)
            list.push_back({client->id, client->peer});
    }
    return list;
}

void RemoteServer::Disconnect(ClientId id)
{
    for (const auto &client : impl_->clients) {
        if (client->known && client->id == id) {
            impl_->Remove(client, Impl::Ending::Graceful);
            return;
        }
    }
}

void RemoteServer::SetConnectionRate(int burst, double perSecond)
{
    impl_->burst = std::max(1, burst);
    impl_->perSecond = std::max(0.0, perSecond);
    impl_->tokens = impl_->burst;
    impl_->Resume();
}

void RemoteServer::SetIdleTime(int ms)
{
    impl_->idleMs = std::max(1, ms);
}

int RemoteServer::IdleTime() const
{
    return impl_->idleMs;
}

void RemoteServer::SetOwnerTables(std::vector<std::string> paths)
{
    impl_->ownerTables = std::move(paths);
}

} // namespace remote
