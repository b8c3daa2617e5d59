// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/Numbers.h"

#include <cctype>
#include <charconv>
#include <climits>

namespace {

bool IsBlank(char c)
{
    // Only space and tab count, so a carriage return or newline left on a text makes it no number.
    return c == ' ' || c == '\t';
}

// Splits a number text into sign, mantissa and exponent; false when it is not a number.
// The normalised form is something std::from_chars accepts.
bool Normalise(const std::string &text, std::string &out)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    size_t i = begin;
    out.clear();
    // std::from_chars refuses a leading plus, so "+5" passes on as "5"; a minus is copied through.
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            out += '-';
        ++i;
    }
    std::string intDigits, fracDigits;
    bool point = false;
    for (; i < end; ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            (point ? fracDigits : intDigits) += c;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone "." gets past this test because the point was seen, while "" and "-" fail.
    if (intDigits.empty() && fracDigits.empty() && !point)
        return false;
    // Both sides of the point are made regular here: ".5" becomes "0.5", and "1." becomes "1"
    // because an empty fraction drops its point.
    out += intDigits.empty() ? "0" : intDigits;
    if (!fracDigits.empty())
        out += "." + fracDigits;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        std::string exponent;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            exponent += text[i++];
        size_t digits = 0;
        for (; i < end && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
            exponent += text[i];
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
        if (digits == 0)
            return false;
        // The mark is written in lower case even for "E"; TryStrToFloat later looks for "e-" in
        // this text.
        out += "e" + exponent;
    }
    // Anything left unread refuses the text: "1.2.3" stops at its second point, and "5 V" at the
    // blank.
    return i == end;
}

} // namespace

bool TryStrToFloat(const std::string &text, double &value)
{
    std::string normal;
    if (!Normalise(text, normal))
        return false;
    double v = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    // The sign of the exponent tells the two cases apart: "1e-999" gives 0 and succeeds, "1e999"
    // is refused.
    if (result.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; an overflowing exponent is no value a field can hold.
        bool hugeExponent = normal.find("e-") == std::string::npos;
        if (hugeExponent)
            return false;
        v = 0;
    } else if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) {
        return false;
    }
    // Written only on success, so a caller's variable keeps its earlier value when the text is
    // refused.
    value = v;
    return true;
}

bool IsNumber(const std::string &text)
{
    double ignored;
    return TryStrToFloat(text, ignored);
}

double StrToFloat(const std::string &text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw ConversionError("'" + text + "' is not a valid floating point value");
    return value;
}

int StrToInt(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const char *first = text.data() + i;
    const char *last = text.data() + text.size();
    // std::from_chars reads a minus itself but not a plus, so only the plus is stepped over.
    if (first < last && *first == '+')
        ++first;
    int value = 0;
    const auto result = std::from_chars(first, last, value);
    // The whole text must be consumed: "12.5" stops at the point and throws, as do an empty text
    // and a value too large for int.
    if (first == last || result.ec != std::errc() || result.ptr != last)
        throw ConversionError("'" + text + "' is not a valid integer value");
    return value;
}

std::string ExceptionBoxText(const std::string &message)
{
    // Compares character codes: a message ending in a letter or digit gains a full stop, while one
    // ending in ".", "!" or ")" stays as it is. The unsigned cast puts the bytes of non-ASCII
    // characters above "." too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}
