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

// What one line of a table says of the socket looked for.
enum class Row { Other, Owned, Unowned };

Row CheckRow(std::string_view line, const SocketEndpoint &local, const SocketEndpoint &remote,
             uid_t &owner)
{
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    const std::string_view slot = NextField(line);
    if (slot.empty() || slot.back() != ':')
        return Row::Other; // the heading, or not a row
    const auto rowLocal = ParseEndpoint(NextField(line));
    const auto rowRemote = ParseEndpoint(NextField(line));
    if (!rowLocal || !rowRemote || !(*rowLocal == local) || !(*rowRemote == remote))
        return Row::Other;
    for (int skipped = 0; skipped < 4; ++skipped)
        NextField(line); // st, the queues, the timer, retransmits
    unsigned long long uid = 0;
    unsigned long long inode = 0;
    if (!DecimalValue(NextField(line), uid))
        return Row::Unowned;
    NextField(line); // timeout
    if (!DecimalValue(NextField(line), inode) || inode == 0)
        return Row::Unowned;
    owner = static_cast<uid_t>(uid);
    return Row::Owned;
}

// A row is about 150 bytes; a longer piece without a line end is no row of ours.
constexpr std::size_t kMaxRow = 1024;

// The matching row's answer in one table file, read a piece at a time up to that row. Nothing
// either when the file has no such row (found is then false) or when the row has no owner.
std::optional<uid_t> ScanTable(const std::string &path, const SocketEndpoint &local,
                               const SocketEndpoint &remote, bool &found)
{
    found = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<uid_t> answer;
    std::string partial;   // a row cut between two reads
    bool skipping = false; // within an overlong line, up to its end
    char buffer[16384];
    const auto take = [&](std::string_view line) {
        uid_t owner = 0;
        const Row row = CheckRow(line, local, remote, owner);
        if (row == Row::Other)
            return false;
        found = true;
        if (row == Row::Owned)
            answer = owner;
        return true;
    };
    for (bool done = false; !done;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!skipping && !partial.empty())
                take(partial);
            break;
        }
        std::string_view piece(buffer, static_cast<std::size_t>(n));
        while (!piece.empty()) {
            const std::size_t end = piece.find('\n');
            const std::string_view head = piece.substr(0, end);
            piece.remove_prefix(end == std::string_view::npos ? piece.size() : end + 1);
            if (end == std::string_view::npos) {
                // The rest of this row comes with the next read.
                if (!skipping && partial.size() + head.size() <= kMaxRow)
                    partial.append(head);
                else
                    skipping = true;
                break;
            }
            if (!skipping) {
                if (partial.empty()) {
                    done = take(head);
                } else {
                    partial.append(head);
                    done = partial.size() <= kMaxRow && take(partial);
                }
            }
            partial.clear();
            skipping = false;
            if (done)
                break;
        }
    }
    ::close(fd);
    return answer;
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
        const std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        uid_t owner = 0;
        switch (CheckRow(line, local, remote, owner)) {
        case Row::Other: break;
        case Row::Owned: return owner;
        case Row::Unowned: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<uid_t> LookUpSocketOwner(const SocketEndpoint &local, const SocketEndpoint &remote)
{
    static const std::vector<std::string> kTables{"/proc/net/tcp", "/proc/net/tcp6"};
    return LookUpSocketOwner(local, remote, kTables);
}

std::optional<uid_t> LookUpSocketOwner(const SocketEndpoint &local, const SocketEndpoint &remote,
                                       const std::vector<std::string> &tables)
{
    for (const std::string &path : tables) {
        bool found = false;
        const auto owner = ScanTable(path, local, remote, found);
        if (found)
            return owner;
    }
    return std::nullopt;
}

} // namespace remote
