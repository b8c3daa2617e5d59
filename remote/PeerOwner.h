// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who owns the other end of a loopback connection: Linux lists every TCP socket of this network
// namespace with its owner in /proc/net/tcp (IPv4) and /proc/net/tcp6 (IPv6). Qt-free.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

// An address and port, IPv4 held in its IPv4-mapped IPv6 form (::ffff:a.b.c.d) so that an IPv4
// socket and an IPv6 one speaking to a mapped address compare alike.
struct SocketEndpoint
{
    std::array<std::uint8_t, 16> address{}; // network byte order
    std::uint16_t port = 0;

    static SocketEndpoint Ipv4(std::uint32_t hostOrderAddress, std::uint16_t port);
    static SocketEndpoint Ipv6(const std::array<std::uint8_t, 16> &address, std::uint16_t port);

    // 127.0.0.0/8, ::1 or a mapped 127.x.y.z.
    bool IsLoopback() const;

    bool operator==(const SocketEndpoint &other) const
    {
        return address == other.address && port == other.port;
    }
};

// The owner of the socket in a /proc/net/tcp or tcp6 text whose local end is local and whose
// remote end is remote. Nothing when no row matches, or when the one that does is no longer held
// by a process (its inode is 0: closed by its owner, or in TIME_WAIT, which lists uid 0 for all).
// Addresses are read as the kernel prints them, in this machine's byte order.
std::optional<uid_t> FindSocketOwner(std::string_view table, const SocketEndpoint &local,
                                     const SocketEndpoint &remote);

// FindSocketOwner over this machine's /proc/net/tcp and then /proc/net/tcp6, or over the files
// named by tables. Each is read piece by piece and no further than the matching row, so that
// the time taken depends on where the row is rather than on how many sockets there are.
std::optional<uid_t> LookUpSocketOwner(const SocketEndpoint &local, const SocketEndpoint &remote);
std::optional<uid_t> LookUpSocketOwner(const SocketEndpoint &local, const SocketEndpoint &remote,
                                       const std::vector<std::string> &tables);

} // namespace remote
