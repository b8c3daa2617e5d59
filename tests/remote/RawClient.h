// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A TCP client on a plain socket, for tests that run the server on this thread: its reads never
// block but serve the event loop until what they wait for has come.

#include <optional>
#include <string>
#include <string_view>

class RawClient
{
public:
    // receiveBuffer: SO_RCVBUF before connecting, 0 for the system's.
    explicit RawClient(int receiveBuffer = 0);
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    // host is a numeric IPv4 or IPv6 address; from, when given, the address this end is bound
    // to first (of the same family).
    bool Connect(const std::string &host, unsigned short port, const std::string &from = {});
    // "127.0.0.1:40312" or "[::1]:40312": this end as the server sees it.
    std::string LocalText() const;
    unsigned short LocalPort() const;
    // Sends all of bytes (waiting on the socket, not on the event loop: keep it small).
    bool Send(std::string_view bytes);
    void ShutdownWrite();
    void Close();

    // The next line without its LF, serving the event loop; nothing at the deadline or the end.
    std::optional<std::string> ReadLine(int deadlineMs);
    // Serves the event loop until the server has closed the connection (end or reset).
    bool WaitForEnd(int deadlineMs);
    // What came and was not yet taken by ReadLine.
    const std::string &Pending() const { return received_; }

private:
    // Takes what the socket holds now; false once it has ended.
    bool Take();

    int fd_ = -1;
    int receiveBuffer_;
    bool ended_ = false;
    std::string received_;
};
