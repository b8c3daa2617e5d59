// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listening socket for remote clients (SCPI over raw TCP, one line per command). It accepts
// connections within its limits, cuts their bytes into lines and hands them to the LineHandler,
// and writes the handler's replies back. Listening on loopback it refuses every connection whose
// socket is not owned by this user (looked up off the UI thread, the connection unserved until
// then); on another address, a connection from loopback alike. UI thread only; the handler must
// outlive the server.

#include "remote/LineHandler.h"

#include <QHostAddress>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace remote {

class RemoteServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxClients = 4;
    // Reply bytes waiting for a client that does not read; beyond them it is dropped.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;
    // New connections, whatever comes of them: a burst of this many, then this many a second.
    static constexpr int kConnectionBurst = 20;
    static constexpr double kConnectionsPerSecond = 10;
    // TCP keepalive on every client: a peer that vanished is found after about two minutes of
    // silence (idle, then count probes interval apart) and its slot freed.
    static constexpr int kKeepAliveIdleS = 60;
    static constexpr int kKeepAliveIntervalS = 10;
    static constexpr int kKeepAliveCount = 6;
    // Listening on the network: a client from which nothing came for this long is said silent.
    static constexpr int kNetworkIdleMs = 10 * 60 * 1000;

    explicit RemoteServer(LineHandler &handler, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Starts listening (closing first what listens now). False, error saying why, when the
    // address cannot be bound.
    bool Listen(const QHostAddress &address, quint16 port, std::string *error = nullptr);
    // Stops listening and disconnects every client.
    void Close();
    bool Listening() const;
    // "127.0.0.1:5025" while listening, empty otherwise.
    std::string ListenText() const;

    struct Client
    {
        ClientId id;
        std::string peer; // "127.0.0.1:40312"
    };
    std::vector<Client> Clients() const;
    void Disconnect(ClientId id);

    // In place of kConnectionBurst and kConnectionsPerSecond, kNetworkIdleMs (for clients that
    // come after), and the kernel's socket tables; tests change them.
    void SetConnectionRate(int burst, double perSecond);
    void SetIdleTime(int ms);
    int IdleTime() const;
    void SetOwnerTables(std::vector<std::string> paths);

signals:
    void ListeningChanged();
    void ClientsChanged();
    // A connection turned away before it reached the handler, and why.
    void ConnectionRefused(const std::string &peer, const std::string &reason);
    // Listening on the network: nothing came from this client for the idle time.
    void ClientSilent(ClientId id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace remote
