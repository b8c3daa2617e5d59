// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/LineClient.h"

#include "tests/support/EventWait.h"

#include <QTcpServer>

bool LineClient::Connect(const QHostAddress &address, quint16 port)
{
    socket.connectToHost(address, port);
    // connectToHost leaves the unconnected state at once, so seeing that state here means the
    // attempt failed. The wait then ends early instead of using up the deadline, and the state is
    // checked again because the wait holds for both outcomes.
    return eventwait::WaitUntil(
               [&] {
                   return socket.state() == QAbstractSocket::ConnectedState ||
                          socket.state() == QAbstractSocket::UnconnectedState;
               },
               kDeadlineMs) &&
           socket.state() == QAbstractSocket::ConnectedState;
}

std::string LineClient::Peer() const
{
    // The local end of this socket is the remote end for the panel.
    return socket.localAddress().toString().toStdString() + ":" +
           std::to_string(socket.localPort());
}

bool LineClient::Send(const std::string &text)
{
    const QByteArray bytes = QByteArray::fromStdString(text + "\n");
    // True means that Qt took all the bytes into its buffer; they leave while a later wait serves
    // the event loop.
    return socket.write(bytes) == bytes.size();
}

std::optional<std::string> LineClient::ReadLine(int deadlineMs)
{
    const auto lineReady = [&] {
        // Read before the connection is checked, so a last line that came together with the close
        // is still returned.
        received_ += socket.readAll().toStdString();
        return received_.find('\n') != std::string::npos || !Connected();
    };
    // The result is not needed, since the buffer decides: with no newline in it, the deadline
    // passed or the connection ended. A partial line stays for the next call.
    eventwait::WaitUntil(lineReady, deadlineMs);
    const size_t end = received_.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = received_.substr(0, end);
    // One read can bring several lines: from "a\nb\n" this call returns "a" and leaves "b\n".
    received_.erase(0, end + 1);
    return line;
}

bool LineClient::WaitForClosed(int deadlineMs)
{
    return eventwait::WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                                deadlineMs);
}

quint16 FreePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free one. The probe stops listening when it goes out of scope,
    // which leaves the port for the caller; 0 as the result means that none was found.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
