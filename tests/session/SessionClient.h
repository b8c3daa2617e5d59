// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A script's connection to the panel's socket, from inside the session: lines out, a reply line
// back while the UI thread goes on serving the panel.

#include <QTcpSocket>

#include <optional>
#include <string>

namespace session {

class SessionClient
{
public:
    bool Connect(quint16 port);
    bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void Send(const std::string &line);
    // The next reply line, or none when the deadline passed or the connection ended.
    std::optional<std::string> ReadLine(int deadlineMs = 60000);
    std::optional<std::string> Ask(const std::string &line, int deadlineMs = 60000)
    {
        Send(line);
        return ReadLine(deadlineMs);
    }

private:
    QTcpSocket socket_;
    std::string buffer_;
};

} // namespace session
