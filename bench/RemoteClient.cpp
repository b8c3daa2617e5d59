// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/RemoteClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

// Speaks newline-ended lines over one blocking loopback connection. Connect drops an earlier
// connection first; after it, Send writes a line whole and ReadLine takes one line from the
// buffer, receiving more when no full line is there. Bytes past a line's end stay buffered for the
// next call, so several replies may arrive at once.
RemoteClient::~RemoteClient()
{
    Close();
}

bool RemoteClient::Connect(uint16_t port)
{
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    // Turns off Nagle's delay, which could hold back a small query and distort the timings.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        Close();
        return false;
    }
    return true;
}

bool RemoteClient::Send(const std::string &line)
{
    const std::string bytes = line + "\n";
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool RemoteClient::ReadLine(std::string &line, int deadlineMs)
{
    for (;;) {
        const size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return true;
        }
        pollfd wanted{fd_, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, deadlineMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

void RemoteClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Keeps replies of the old connection from being read as answers on the next.
    buffer_.clear();
}
