// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/EscapedText.h"

namespace psusim {

namespace {

// Turns raw bytes into printable text and back, one byte or one escape at a time. The backslash
// itself is escaped, so what EscapeBytes produces reads back through UnescapeBytes as the same
// bytes. Decoding stops at the first bad escape and yields no partial result; HexValue marks a
// character that is no hex digit with -1 for that purpose.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string EscapeBytes(std::string_view bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        // A plain char may be signed; as unsigned, 0xE9 shifts to index 14 instead of indexing
        // below the table.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\\': text += "\\\\"; break;
        default:
            if (byte >= 0x20 && byte < 0x7F) {
                text.push_back(c);
            } else {
                text += "\\x";
                text.push_back(kHex[byte >> 4]);
                text.push_back(kHex[byte & 0x0F]);
            }
        }
    }
    return text;
}

std::optional<std::string> UnescapeBytes(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(text[i]);
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'r': bytes.push_back('\r'); break;
        case 'n': bytes.push_back('\n'); break;
        case 't': bytes.push_back('\t'); break;
        case 's': bytes.push_back(' '); break;
        case '\\': bytes.push_back('\\'); break;
        case 'x': {
            // i stands on the x here, so both digits must still lie within the text: \x4 at the
            // end is refused.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes.push_back(static_cast<char>(high * 16 + low));
            // Leaves i on the second digit; the loop's own increment moves past it.
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return bytes;
}

} // namespace psusim
