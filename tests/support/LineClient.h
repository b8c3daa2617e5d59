// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A remote client as a script is one: a real TCP socket on this thread, one line out, one line
// back. Every wait serves the UI queue, so that the panel's own socket keeps working meanwhile.

#include <QHostAddress>
#include <QTcpSocket>

#include <optional>
#include <string>

class LineClient
{
public:
    static constexpr int kDeadlineMs = 30000;

    // True once connected.
    bool Connect(const QHostAddress &address, quint16 port);
    // "127.0.0.1:40312": how the panel sees this client.
    std::string Peer() const;
    // Sends text and its LF.
    bool Send(const std::string &text);
    bool Connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // The next reply without its LF; nothing by the deadline or once the connection ended.
    std::optional<std::string> ReadLine(int deadlineMs = kDeadlineMs);
    std::optional<std::string> Ask(const std::string &query, int deadlineMs = kDeadlineMs)
    {
        return Send(query) ? ReadLine(deadlineMs) : std::nullopt;
    }
    // True once the panel has closed the connection.
    bool WaitForClosed(int deadlineMs = kDeadlineMs);

    QTcpSocket socket;

private:
    std::string received_;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
quint16 FreePort();
