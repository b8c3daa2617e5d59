// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/session/SessionClient.h"

#include "tests/support/EventWait.h"

#include <QHostAddress>

namespace session {

// Talks in lines over a loopback TCP socket: Connect comes first, Send adds the newline, and
// ReadLine gathers bytes in buffer_, where whatever follows the first line stays for the next
// call.
bool SessionClient::Connect(quint16 port)
{
    socket_.connectToHost(QHostAddress::LocalHost, port);
    return eventwait::WaitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; },
                                30000);
}

void SessionClient::Send(const std::string &line)
{
    const std::string bytes = line + "\n";
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_.flush();
}

std::optional<std::string> SessionClient::ReadLine(int deadlineMs)
{
    const auto complete = [&] {
        buffer_ += socket_.readAll().toStdString();
        // A lost connection also ends the wait, but a full line already in the buffer is still
        // returned.
        return buffer_.find('\n') != std::string::npos || !Connected();
    };
    eventwait::WaitUntil(complete, deadlineMs);
    const size_t end = buffer_.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

} // namespace session
