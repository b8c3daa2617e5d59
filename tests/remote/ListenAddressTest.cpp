// SPDX-License-Identifier: GPL-3.0-or-later
// What --listen and the remote settings accept as an address and port, and what they refuse
// without touching the caller's values.
#include "remote/ListenAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {
namespace {

struct Accepted
{
    std::string text;
    QHostAddress address;
    quint16 port;
};

TEST(ListenAddress, AcceptsPortAloneAndAddressWithPort)
{
    const std::vector<Accepted> cases = {
        {"5025", QHostAddress(QHostAddress::LocalHost), 5025},
        {"1", QHostAddress(QHostAddress::LocalHost), 1},
        {"65535", QHostAddress(QHostAddress::LocalHost), 65535},
        {"127.0.0.1:5025", QHostAddress(QHostAddress::LocalHost), 5025},
        {"0.0.0.0:5025", QHostAddress(QHostAddress::AnyIPv4), 5025},
        {"192.168.10.200:6000", QHostAddress(QStringLiteral("192.168.10.200")), 6000},
        {"localhost:5025", QHostAddress(QHostAddress::LocalHost), 5025},
        {"[::1]:5025", QHostAddress(QHostAddress::LocalHostIPv6), 5025},
        {"[::]:5025", QHostAddress(QHostAddress::AnyIPv6), 5025},
        {"[fe80::1%lo]:7000", QHostAddress(QStringLiteral("fe80::1%lo")), 7000},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE("text: " + c.text);
        QHostAddress address(QStringLiteral("10.9.8.7"));
        quint16 port = 42;
        ASSERT_TRUE(ParseListenAddress(c.text, address, port));
        EXPECT_EQ(address, c.address) << address.toString().toStdString();
        EXPECT_EQ(address.protocol(), c.address.protocol());
        EXPECT_EQ(port, c.port);
    }
}

TEST(ListenAddress, RefusesAnythingElseAndLeavesTheValues)
{
    const std::vector<std::string> cases = {
        "",
        "0",
        "65536",
        "99999999999999999999",
        "-1",
        "+5025",
        " 5025",
        "5025 ",
        "50 25",
        "5025a",
        "0x13a1",
        // an address without a port, or a port without an address
        "127.0.0.1",
        "127.0.0.1:",
        ":5025",
        "[::1]",
        "[::1]:",
        "[]:5025",
        // an IPv6 address outside brackets reads as an address and a port
        "::1",
        "::1:5025",
        "fe80::1:5025",
        // IPv4 forms that are easy to mistype: short, octal, hex, out of range, blanks
        "127.1:5025",
        "1:5025",
        "0177.0.0.1:5025",
        "0x7f.0.0.1:5025",
        "127.0.0.01:5025",
        "256.0.0.1:5025",
        "1.2.3.4.5:5025",
        "1.2.3:5025",
        "1..2.3:5025",
        " 1.2.3.4:5025",
        "1.2.3.4 :5025",
        "1.2.3.4: 5025",
        // brackets around IPv4, unbalanced or with blanks
        "[127.0.0.1]:5025",
        "[::1:5025",
        "::1]:5025",
        "[ ::1]:5025",
        "[[::1]]:5025",
        // a host name other than localhost is not looked up
        "example.org:5025",
        "LOCALHOST:5025",
        "localhost",
        "localhost:0",
        "127.0.0.1:0",
        "127.0.0.1:65536",
        "127.0.0.1:5025:1",
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE("text: " + text);
        QHostAddress address(QStringLiteral("10.9.8.7"));
        quint16 port = 42;
        EXPECT_FALSE(ParseListenAddress(text, address, port));
        EXPECT_EQ(address, QHostAddress(QStringLiteral("10.9.8.7")));
        EXPECT_EQ(port, 42);
    }
}

} // namespace
} // namespace remote
