// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a loopback peer's owner in the kernel's socket tables, from their text alone. The
// tables print addresses in this machine's byte order; the rows below are a little-endian one's.
#include "remote/PeerOwner.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

using remote::FindSocketOwner;

using remote::SocketEndpoint;

namespace {

// Feeds hand-written socket tables to the owner lookup and compares the uid it reports. Row and
// kHeading build the text, V4 and V6 build the two endpoints, and each OwnerCase joins a table to
// the pair sought and the expected uid, with nullopt for no owner. The same kPeers row serves
// FindSocketOwner, which gets the table as one string, and LookUpSocketOwner, which gets paths of
// temporary files the test writes first. IsLoopback is tested apart from the tables, on endpoints
// alone.
constexpr std::uint32_t kLoopback = 0x7f000001; // 127.0.0.1
constexpr std::uint16_t kServer = 5025;         // 13A1
constexpr std::uint16_t kPeer = 40000;          // 9C40

// A table opens with this line, which holds no socket and has to be passed over; the HeadingOnly
// case expects nullopt from it.
const std::string kHeading = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when "
                             "retrnsmt   uid  timeout inode\n";

SocketEndpoint V4(std::uint32_t address, std::uint16_t port)
{
    return SocketEndpoint::Ipv4(address, port);
}

SocketEndpoint V6(std::initializer_list<std::uint8_t> tail, std::uint16_t port)
{
    std::array<std::uint8_t, 16> bytes{};
    std::copy(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return SocketEndpoint::Ipv6(bytes, port);
}

// A row of /proc/net/tcp or tcp6 as the kernel writes it.
std::string Row(const std::string &local, const std::string &remote, const std::string &state,
                const std::string &uid, const std::string &inode)
{
    return "   3: " + local + " " + remote + " " + state +
           " 00000000:00000000 00:00000000 00000000 " + uid + "        0 " + inode +
           " 1 0000000000000000 20 4 30 10 -1\n";
}

// row must not be empty, as pop_back needs a character to remove; what Row returns ends in a
// newline.
std::string NoNewline(std::string row)
{
    row.pop_back();
    return row;
}

struct OwnerCase
{
    const char *name;
    std::string table;
    SocketEndpoint local;  // the peer's end
    SocketEndpoint remote; // ours
    // nullopt means no owner was found, which differs from 0, the uid of root.
    std::optional<uid_t> owner;

    // Failures name the case, not its bytes.
    friend void PrintTo(const OwnerCase &c, std::ostream *os) { *os << c.name; }
};

class SocketOwner : public ::testing::TestWithParam<OwnerCase>
{
};

TEST_P(SocketOwner, IsTheMatchingRowsUid)
{
    const std::uint32_t one = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    if (first != 1)
        GTEST_SKIP() << "the rows are written as a little-endian kernel prints them";
    const OwnerCase &c = GetParam();
    EXPECT_EQ(FindSocketOwner(c.table, c.local, c.remote), c.owner);
}

// The lookup is made from the peer's side, so its end is the local one. In kPeers that reads as
// local port 9C40 and remote port 13A1, and in kOurs the two are swapped.
const SocketEndpoint kPeerEnd = V4(kLoopback, kPeer);
const SocketEndpoint kOurEnd = V4(kLoopback, kServer);
const std::string kListener =
    Row("0100007F:13A1", "00000000:0000", "0A", "0", "21000"); // our listening socket
const std::string kOurs =
    Row("0100007F:13A1", "0100007F:9C40", "01", "0", "21001"); // our accepted end
const std::string kPeers = Row("0100007F:9C40", "0100007F:13A1", "01", "1000", "21002");

// Near misses differ from the sought row in one field, such as port 9C41 (40001) for 9C40 or 13A2
// (5026) for 13A1. RootIsAnOwnerToo and OrphanedRow both print uid 0 but differ in state and inode
// (5 against 0), so a uid of 0 alone must not be read as no owner. The garbled row carries uid 5
// and comes before kPeers: expecting 1000 shows both that it is not taken and that the search goes
// on after it.
INSTANTIATE_TEST_SUITE_P(
    Ipv4, SocketOwner,
    ::testing::Values(
        OwnerCase{"PeersRowAmongOthers", kHeading + kListener + kOurs + kPeers, kPeerEnd, kOurEnd,
                  1000},
        // Our own end of the connection has the same addresses the other way round.
        OwnerCase{"OurEndIsNotThePeers", kHeading + kListener + kOurs, kPeerEnd, kOurEnd,
                  std::nullopt},
        OwnerCase{"OtherPortOfThePeer",
                  kHeading + Row("0100007F:9C41", "0100007F:13A1", "01", "1000", "21002"), kPeerEnd,
                  kOurEnd, std::nullopt},
        OwnerCase{"PeerSpeakingToAnotherServer",
                  kHeading + Row("0100007F:9C40", "0100007F:13A2", "01", "1000", "21002"), kPeerEnd,
                  kOurEnd, std::nullopt},
        // 127.0.0.2 is 0200007F: the bytes of each word are read in the kernel's order.
        OwnerCase{"AddressBytesInHostOrder",
                  kHeading + Row("0100007F:9C40", "0100007F:13A1", "01", "1000", "1") +
                      Row("0200007F:9C40", "0100007F:13A1", "01", "1001", "2"),
                  V4(0x7f000002, kPeer), kOurEnd, 1001},
        OwnerCase{"LowerCaseHex",
                  kHeading + Row("0100007f:9c40", "0100007f:13a1", "01", "1000", "5"), kPeerEnd,
                  kOurEnd, 1000},
        OwnerCase{"RootIsAnOwnerToo",
                  kHeading + Row("0100007F:9C40", "0100007F:13A1", "01", "0", "5"), kPeerEnd,
                  kOurEnd, 0},
        // Closed by its owner before we looked: the kernel no longer knows who that was.
        OwnerCase{"OrphanedRow", kHeading + Row("0100007F:9C40", "0100007F:13A1", "05", "0", "0"),
                  kPeerEnd, kOurEnd, std::nullopt},
        OwnerCase{"TimeWaitRow",
                  kHeading + "   4: 0100007F:9C40 0100007F:13A1 06 00000000:00000000 "
                             "03:00001770 00000000     0        0 0 3 0000000000000000\n",
                  kPeerEnd, kOurEnd, std::nullopt},
        OwnerCase{"HeadingOnly", kHeading, kPeerEnd, kOurEnd, std::nullopt},
        OwnerCase{"Empty", "", kPeerEnd, kOurEnd, std::nullopt},
        OwnerCase{"LastRowWithoutNewline",
                  kHeading + NoNewline(Row("0100007F:9C40", "0100007F:13A1", "01", "77", "9")),
                  kPeerEnd, kOurEnd, 77},
        OwnerCase{"CutShortBeforeTheUid",
                  kHeading + "   3: 0100007F:9C40 0100007F:13A1 01 00000000:00000000\n", kPeerEnd,
                  kOurEnd, std::nullopt},
        OwnerCase{"GarbledAddressSkipped",
                  kHeading + Row("0100007G:9C40", "0100007F:13A1", "01", "5", "9") + kPeers,
                  kPeerEnd, kOurEnd, 1000}),
    [](const ::testing::TestParamInfo<OwnerCase> &info) { return info.param.name; });

const SocketEndpoint kPeerV6 = V6({1}, kPeer); // ::1
const SocketEndpoint kOurV6 = V6({1}, kServer);

// An IPv6 address is printed as four 32-bit words, each in host order. The mapped form ends in
// bytes 00 00 ff ff 7f 00 00 01, so its last two words read FFFF0000 and 0100007F, and ::1 ends in
// 01000000. LoopbackRow also holds our own end with uid 0, so matching the ends the wrong way
// round would give 0 instead of 1000.
INSTANTIATE_TEST_SUITE_P(
    Ipv6, SocketOwner,
    ::testing::Values(
        OwnerCase{"LoopbackRow",
                  kHeading +
                      Row("00000000000000000000000001000000:9C40",
                          "00000000000000000000000001000000:13A1", "01", "1000", "8") +
                      Row("00000000000000000000000001000000:13A1",
                          "00000000000000000000000001000000:9C40", "01", "0", "9"),
                  kPeerV6, kOurV6, 1000},
        // An IPv6 client of an IPv4 server: its row holds the mapped form of our address.
        OwnerCase{"MappedRowMatchesIpv4Ends",
                  kHeading + Row("0000000000000000FFFF00000100007F:9C40",
                                 "0000000000000000FFFF00000100007F:13A1", "01", "1000", "8"),
                  kPeerEnd, kOurEnd, 1000},
        // A dual-stack server sees an IPv4 client as mapped; the client's row is plain IPv4.
        OwnerCase{"Ipv4RowMatchesMappedEnds", kHeading + kPeers,
                  V6({0xff, 0xff, 127, 0, 0, 1}, kPeer), V6({0xff, 0xff, 127, 0, 0, 1}, kServer),
                  1000},
        // ::7f00:1 is not 127.0.0.1.
        OwnerCase{"CompatibleFormIsNotMapped",
                  kHeading + Row("0000000000000000000000000100007F:9C40",
                                 "0000000000000000000000000100007F:13A1", "01", "1000", "8"),
                  kPeerEnd, kOurEnd, std::nullopt}),
    [](const ::testing::TestParamInfo<OwnerCase> &info) { return info.param.name; });

struct LoopbackCase
{
    const char *name;
    SocketEndpoint endpoint;
    bool loopback;

    // Failures name the case, not its bytes.
    friend void PrintTo(const LoopbackCase &c, std::ostream *os) { *os << c.name; }
};

class Loopback : public ::testing::TestWithParam<LoopbackCase>
{
};

TEST_P(Loopback, IsTheHostsOwnAddressesOnly)
{
    EXPECT_EQ(GetParam().endpoint.IsLoopback(), GetParam().loopback);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Loopback,
    ::testing::Values(
        LoopbackCase{"V4Usual", V4(0x7f000001, 1), true},
        LoopbackCase{"V4AnyOf127", V4(0x7ffe0a01, 1), true},
        LoopbackCase{"V4Next", V4(0x80000001, 1), false},
        LoopbackCase{"V4Private", V4(0x0a000001, 1), false},
        LoopbackCase{"V4Zero", V4(0, 1), false}, LoopbackCase{"V6Loopback", V6({1}, 1), true},
        LoopbackCase{"V6Any", V6({}, 1), false}, LoopbackCase{"V6Two", V6({2}, 1), false},
        LoopbackCase{"V6HighBitsSet", V6({0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1),
                     false},
        LoopbackCase{"MappedLoopback", V6({0xff, 0xff, 127, 0, 0, 1}, 1), true},
        LoopbackCase{"MappedPrivate", V6({0xff, 0xff, 10, 0, 0, 1}, 1), false},
        LoopbackCase{"CompatibleForm", V6({127, 0, 0, 1}, 1), false}),
    [](const ::testing::TestParamInfo<LoopbackCase> &info) { return info.param.name; });

} // namespace

// ---- Read from the files, a piece at a time ---------------------------------------------------

struct FileCase
{
    const char *name;
    std::vector<std::string> files; // written to tcp0, tcp1, ...; "-" for one that is not there
    // The result expected from the files taken together, in the order listed.
    std::optional<uid_t> owner;

    // Failures name the case, not its bytes.
    friend void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }
};

class SocketOwnerInFiles : public ::testing::TestWithParam<FileCase>
{
};

// Rows of other sockets, enough of them that the reads cut rows in two many times.
std::string OtherRows(int count)
{
    std::string rows;
    for (int i = 0; i < count; ++i) {
        char port[16];
        std::snprintf(port, sizeof port, "%04X", 1000 + i);
        // Only the local port and the uid set these rows apart from the peer's. Ports count up
        // from 1000 (03E8), so 2000 rows end at 2999 (0BB7); a count above 39000 would reach 40000
        // (9C40) and make one of them match.
        rows += Row("0100007F:" + std::string(port), "0100007F:13A1", "01", "1001", "7");
    }
    return rows;
}

TEST_P(SocketOwnerInFiles, IsTheMatchingRowsUidWhereverTheReadsEnd)
{
    const std::uint32_t one = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    if (first != 1)
        GTEST_SKIP() << "the rows are written as a little-endian kernel prints them";
    // A writable array, because mkdtemp replaces the X characters in place with the name it has
    // chosen.
    char pattern[] = "/tmp/psu-peer-owner-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < GetParam().files.size(); ++i) {
        // The path is listed before the check for "-", so the lookup is still handed the name of a
        // file that does not exist.
        paths.push_back(dir + "/tcp" + std::to_string(i));
        if (GetParam().files[i] == "-")
            continue;
        std::FILE *file = std::fopen(paths.back().c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fwrite(GetParam().files[i].data(), 1, GetParam().files[i].size(), file);
        std::fclose(file);
    }
    // EXPECT rather than ASSERT, so that a mismatch does not return before the files are removed.
    EXPECT_EQ(remote::LookUpSocketOwner(kPeerEnd, kOurEnd, paths), GetParam().owner);
    // The files go first, since rmdir removes only an empty directory. For a "-" entry remove just
    // fails, which does no harm.
    for (const std::string &path : paths)
        std::remove(path.c_str());
    ::rmdir(dir.c_str());
}

// One row of OtherRows is 125 bytes, so 2000 of them put the peer's row some 250000 bytes into the
// file. In FoundWithoutOwnerEndsTheSearch the second file would give 1000; nullopt shows that a
// matching row without an owner settles the answer and later files are not consulted. The overlong
// line is 40000 characters with the peer's row right after its newline, so the search must pick up
// again exactly there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketOwnerInFiles,
    ::testing::Values(
        FileCase{"FarIntoALargeTable", {kHeading + OtherRows(2000) + kPeers + OtherRows(10)}, 1000},
        FileCase{"EveryCutOfTheRow",
                 {kHeading + OtherRows(109) + kPeers, kHeading + OtherRows(110) + kPeers,
                  kHeading + OtherRows(111) + kPeers},
                 1000},
        FileCase{"InTheSecondFile", {kHeading + OtherRows(200), kHeading + kPeers}, 1000},
        FileCase{"FirstFileMissing", {"-", kHeading + kPeers}, 1000},
        FileCase{"InNeither", {kHeading + OtherRows(300), kHeading}, std::nullopt},
        FileCase{
            "FoundWithoutOwnerEndsTheSearch",
            {kHeading + Row("0100007F:9C40", "0100007F:13A1", "05", "0", "0"), kHeading + kPeers},
            std::nullopt},
        FileCase{"OverlongLineSkipped", {kHeading + std::string(40000, 'x') + "\n" + kPeers}, 1000},
        FileCase{"LastRowWithoutNewline", {kHeading + OtherRows(150) + NoNewline(kPeers)}, 1000}),
    [](const ::testing::TestParamInfo<FileCase> &info) { return info.param.name; });
