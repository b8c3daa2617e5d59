// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteServer.h"

#include "remote/PeerOwner.h"
#include "remote/ScpiError.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace remote {

namespace {

// Bytes taken from a socket at a time: Qt's own buffer holds no more, so what a client sends
// waits in the kernel (and, once that is full, at the client) until its lines are handled.
constexpr qint64 kReadChunk = 4096;
// A refused connection is given this long to read why before it is cut off, and no more than
// kMaxRefusing of them wait at once.
constexpr int kRefusalLingerMs = 5000;
constexpr int kMaxRefusing = 16;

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
    bool peerGone = false; // closed by the peer while its lines were being handed on
};

struct RemoteServer::Impl
{
    Impl(RemoteServer &q, LineHandler &handler) : q(q), handler(handler) {}

    void Accept();
    // Why this connection may not be a client: the reply's text, or empty when it may.
    std::string Refusal(const QTcpSocket &socket) const;
    void Refuse(QTcpSocket *socket, const std::string &peer, const std::string &reason);
    void Deliver(const std::shared_ptr<Connection> &client);
    void PeerClosed(const std::shared_ptr<Connection> &client);
    void Write(const std::shared_ptr<Connection> &client, const std::string &line);
    enum class Ending { Graceful, Cut };
    // Detaches the client and tells the handler, at once or, while the handler may be the
    // caller, from the event loop.
    void Remove(const std::shared_ptr<Connection> &client, Ending ending, bool tellLater = false);
    void RemoveAll();
    // Closes a socket no longer a client's (after its replies, unless cut) and deletes it.
    void End(QTcpSocket *socket, Ending ending);
    // Tells the handler of the clients removed and not yet told of.
    void TellGone();

    RemoteServer &q;
    LineHandler &handler;
    QTcpServer server;
    std::vector<std::shared_ptr<Connection>> clients;
    std::vector<ClientId> untold;
    int refusing = 0;
    // The context of every connection to a socket; it goes before the server (and the sockets
    // it holds), so that nothing reaches this object while they are torn down.
    QObject context;
};

void RemoteServer::Impl::Accept()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        const std::string peer = EndpointText(socket->peerAddress(), socket->peerPort());
        const std::string reason = Refusal(*socket);
        if (!reason.empty()) {
            Refuse(socket, peer, reason);
            continue;
        }
        auto client = std::make_shared<Connection>();
        client->peer = peer;
        client->socket = socket;
        socket->setReadBufferSize(kReadChunk);
        const std::weak_ptr<Connection> weak = client;
        QObject::connect(socket, &QTcpSocket::readyRead, &context, [this, weak] {
            if (const auto c = weak.lock())
                Deliver(c);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, &context, [this, weak] {
            if (const auto c = weak.lock())
                PeerClosed(c);
        });
        clients.push_back(client);
        client->id = handler.Connected(peer, [this, weak](const std::string &line) {
            if (const auto c = weak.lock())
                Write(c, line);
        });
        client->known = true;
        emit q.ClientsChanged();
        // Bytes that came with the connection raise no readyRead of their own.
        Deliver(client);
    }
}

std::string RemoteServer::Impl::Refusal(const QTcpSocket &socket) const
{
    const SocketEndpoint peer = EndpointOf(socket.peerAddress(), socket.peerPort());
    if (peer.IsLoopback()) {
        // The peer's socket ends at our address: its row lists the peer as local, us as remote.
        const auto owner =
            LookUpSocketOwner(peer, EndpointOf(socket.localAddress(), socket.localPort()));
        if (!owner)
            return "the connection's owner cannot be found";
        if (*owner != ::getuid())
            return "the connection belongs to another user";
    }
    if (clients.size() >= static_cast<std::size_t>(kMaxClients))
        return "too many clients";
    return {};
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
    while (!clients.empty())
        Remove(clients.front(), Ending::Graceful);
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

} // namespace remote
