// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ListenAddress.h"

#include <QString>

#include <cctype>
#include <optional>
#include <string_view>

namespace remote {

namespace {

// Decimal digits only, no sign and no blanks, within 0..limit.
std::optional<unsigned> Decimal(std::string_view text, unsigned limit)
{
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Testing after each digit keeps value within limit before the next multiplication, so it
        // cannot wrap for the limits used here: with 65535, "99999999999" already stops at 99999.
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

std::optional<quint16> Port(std::string_view text)
{
    const auto value = Decimal(text, 65535);
    // Binding to port 0 would let the system pick a free port, so it is refused.
    if (!value || *value == 0)
        return std::nullopt;
    return static_cast<quint16>(*value);
}

// Four dotted decimals. Qt's own parser also takes "127.1" and octal or hex parts, which would
// let a mistyped address bind somewhere unexpected.
std::optional<QHostAddress> Ipv4(std::string_view text)
{
    quint32 address = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth part takes all the text that is left, so a surplus dot lands among its digits
        // and Decimal refuses it: "1.2.3.4.5" fails on "4.5".
        const size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const std::string_view digits = text.substr(0, dot);
        const auto value = Decimal(digits, 255);
        // A lone "0" is a valid part, but "010" is refused because other parsers would read it as
        // octal 8.
        if (!value || (digits.size() > 1 && digits[0] == '0'))
            return std::nullopt;
        address = (address << 8) | *value;
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return QHostAddress(address);
}

std::optional<QHostAddress> Ipv6(std::string_view text)
{
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '[' || c == ']')
            return std::nullopt;
    }
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(std::string(text))) ||
        address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    return address;
}

std::optional<QHostAddress> Address(std::string_view text)
{
    if (text == "localhost")
        return QHostAddress(QHostAddress::LocalHost);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        return Ipv6(text.substr(1, text.size() - 2));
    return Ipv4(text);
}

} // namespace

bool ParseListenAddress(const std::string &text, QHostAddress &address, quint16 &port)
{
    const std::string_view whole(text);
    // Searching from the end leaves the colons inside brackets to the address: "[::1]:5025" splits
    // into "[::1]" and "5025".
    const size_t colon = whole.rfind(':');
    // A bare IPv6 address would be read as an address and a port; it goes in brackets.
    if (colon != std::string_view::npos && whole.substr(0, colon).find(':') != std::string::npos &&
        whole.front() != '[')
        return false;
    const auto parsedPort = Port(colon == std::string_view::npos ? whole : whole.substr(colon + 1));
    const auto parsedAddress = colon == std::string_view::npos
                                   ? std::optional<QHostAddress>(QHostAddress::LocalHost)
                                   : Address(whole.substr(0, colon));
    if (!parsedPort || !parsedAddress)
        return false;
    address = *parsedAddress;
    port = *parsedPort;
    return true;
}

} // namespace remote
