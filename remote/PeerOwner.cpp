// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/PeerOwner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace remote {

namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool HexValue(std::string_view text, std::uint32_t &value)
{
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char c : text) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            return false;
        value = value << 4 | digit;
    }
    return true;
}

bool DecimalValue(std::string_view text, unsigned long long &value)
{
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
}

// "0100007F:13A5" (tcp) or 32 hex digits and a port (tcp6). The kernel prints each 32-bit word
// of the address as an integer read in host byte order, so its bytes are that integer's bytes.
std::optional<SocketEndpoint> ParseEndpoint(std::string_view field)
{
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view address = field.substr(0, colon);
    std::uint32_t port = 0;
    if (!HexValue(field.substr(colon + 1), port) || port > 0xffff)
        return std::nullopt;
    if (address.size() != 8 && address.size() != 32)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    const std::size_t words = address.size() / 8;
    std::uint8_t *out = words == 1 ? bytes.data() + 12 : bytes.data();
    for (std::size_t i = 0; i < words; ++i) {
        std::uint32_t word = 0;
        if (!HexValue(address.substr(i * 8, 8), word))
            return std::nullopt;
        std::memcpy(out + i * 4, &word, 4);
    }
    if (words == 1)
        std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin());
    return SocketEndpoint::Ipv6(bytes, static_cast<std::uint16_t>(port));
}

// The next whitespace-separated field of line, consumed.
std::string_view NextField(std::string_view &line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t");
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

std::string ReadWhole(const char *path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return text;
}

} // namespace

SocketEndpoint SocketEndpoint::Ipv4(std::uint32_t hostOrderAddress, std::uint16_t port)
{
    SocketEndpoint endpoint;
    std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), endpoint.address.begin());
    for (int i = 0; i < 4; ++i)
        endpoint.address[12 + i] = static_cast<std::uint8_t>(hostOrderAddress >> (24 - 8 * i));
    endpoint.port = port;
    return endpoint;
}

SocketEndpoint SocketEndpoint::Ipv6(const std::array<std::uint8_t, 16> &address, std::uint16_t port)
{
    SocketEndpoint endpoint;
    endpoint.address = address;
    endpoint.port = port;
    return endpoint;
}

bool SocketEndpoint::IsLoopback() const
{
    if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), address.begin()))
        return address[12] == 127;
    for (std::size_t i = 0; i < 15; ++i) {
        if (address[i] != 0)
            return false;
    }
    return address[15] == 1;
}

std::optional<uid_t> FindSocketOwner(std::string_view table, const SocketEndpoint &local,
                                     const SocketEndpoint &remote)
{
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);

        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        const std::string_view slot = NextField(line);
        if (slot.empty() || slot.back() != ':')
            continue; // the heading, or not a row
        const auto rowLocal = ParseEndpoint(NextField(line));
        const auto rowRemote = ParseEndpoint(NextField(line));
        if (!rowLocal || !rowRemote || !(*rowLocal == local) || !(*rowRemote == remote))
            continue;
        for (int skipped = 0; skipped < 4; ++skipped)
            NextField(line); // st, the queues, the timer, retransmits
        unsigned long long uid = 0;
        unsigned long long inode = 0;
        if (!DecimalValue(NextField(line), uid))
            return std::nullopt;
        NextField(line); // timeout
        if (!DecimalValue(NextField(line), inode) || inode == 0)
            return std::nullopt;
        return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

std::optional<uid_t> LookUpSocketOwner(const SocketEndpoint &local, const SocketEndpoint &remote)
{
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        if (const auto owner = FindSocketOwner(ReadWhole(path), local, remote))
            return owner;
    }
    return std::nullopt;
}

} // namespace remote
