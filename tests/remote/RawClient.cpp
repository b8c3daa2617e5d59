// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/remote/RawClient.h"

#include "tests/support/EventWait.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Holds one TCP connection and gathers what the server sends in received_. Connect must succeed
// before anything is sent or read; after that Take moves the waiting bytes over without blocking,
// and ReadLine and WaitForEnd run it as the condition of an event-loop wait, so a server on the
// same thread can make progress. ended_ stays set once the stream is over, and neither Close nor
// Connect resets it or received_, so an object suits a single connection.
RawClient::RawClient(int receiveBuffer) : receiveBuffer_(receiveBuffer) {}

RawClient::~RawClient()
{
    Close();
}

namespace {

// host as a socket address; length 0 when it is no numeric address.
socklen_t SocketAddress(const std::string &host, unsigned short port, sockaddr_storage &address)
{
    address = {};
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    // inet_pton returns 1 only for a valid address of the family asked for, so a host such as
    // "::1" fails here and is tried as IPv6 next. Names are not resolved.
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        return sizeof *v4;
    }
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        return sizeof *v6;
    }
    return 0;
}

} // namespace

bool RawClient::Connect(const std::string &host, unsigned short port, const std::string &from)
{
    sockaddr_storage address{};
    const socklen_t length = SocketAddress(host, port, address);
    if (length == 0)
        return false;
    fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    // Set before connect because TCP settles its window scaling during the handshake.
    if (receiveBuffer_ > 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    if (!from.empty()) {
        sockaddr_storage local{};
        // Port 0 lets the kernel choose a free port, so from fixes only the address.
        const socklen_t localLength = SocketAddress(from, 0, local);
        if (localLength == 0 ||
            ::bind(fd_, reinterpret_cast<sockaddr *>(&local), localLength) != 0) {
            Close();
            return false;
        }
    }
    // The kernel completes the handshake from the listen queue, so this returns before the
    // server has even seen the connection.
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), length) != 0) {
        Close();
        return false;
    }
    return true;
}

std::string RawClient::LocalText() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
        inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v6->sin6_port));
    }
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
}

unsigned short RawClient::LocalPort() const
{
    const std::string text = LocalText();
    // The last colon is the one before the port, even in "[::1]:40312". Without a local address
    // the text is empty and the port is 0.
    const std::size_t colon = text.rfind(':');
    return colon == std::string::npos
               ? 0
               : static_cast<unsigned short>(std::stoi(text.substr(colon + 1)));
}

bool RawClient::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // send may accept only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
        // turns a closed connection into an error return instead of a SIGPIPE that would end the
        // test program.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Ends only the sending direction; replies can still be read.
void RawClient::ShutdownWrite()
{
    ::shutdown(fd_, SHUT_WR);
}

void RawClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // With -1 here a second Close, such as the destructor's, does nothing.
    fd_ = -1;
}

bool RawClient::Take()
{
    char buffer[4096];
    while (!ended_) {
        // The flag applies to this call alone, so the socket itself stays blocking for Send.
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            received_.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // Reached on an orderly end (0) and on errors such as a reset; bytes received before
            // it stay in received_.
            ended_ = true;
        }
    }
    return !ended_;
}

std::optional<std::string> RawClient::ReadLine(int deadlineMs)
{
    std::size_t end = std::string::npos;
    eventwait::WaitUntil(
        [&] {
            Take();
            end = received_.find('\n');
            return end != std::string::npos || ended_;
        },
        deadlineMs, 2);
    // A complete line is returned even if the connection has ended. A last piece without LF is
    // not: it stays in received_, where Pending shows it.
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = received_.substr(0, end);
    received_.erase(0, end + 1);
    return line;
}

bool RawClient::WaitForEnd(int deadlineMs)
{
    return eventwait::WaitUntil([&] { return !Take(); }, deadlineMs, 2);
}
