// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listening socket for remote clients (SCPI over raw TCP, one line per command). It accepts
// connections within its limits, cuts their bytes into lines and hands them to the LineHandler,
// and writes the handler's replies back. On loopback it refuses a connection whose socket is
// owned by another user of this machine. UI thread only; the handler must outlive the server.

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

signals:
    void ListeningChanged();
    void ClientsChanged();
    // A connection turned away before it reached the handler, and why.
    void ConnectionRefused(const std::string &peer, const std::string &reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace remote
