// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/Parameters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace remote {

namespace {

// Turns the text after a command's header into typed tokens, then gives a token its meaning for
// one command. SplitParameters cuts the text at top-level commas and hands each trimmed piece to
// ParseToken, which picks a parser by the first character. ApplyParameters checks the token count
// and passes a lone token to One, which fills the Request according to the row's parameter kind.
// Malformed text is therefore caught without knowing the command, while units, ranges and
// permitted words are judged in the second step. Words and units are upper-cased during parsing,
// so later comparisons use capitals only.
bool IsWhite(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte != '\n' && byte >= 1 && byte <= 32;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAlpha(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// NR1, NR2 or NR3, then an optional unit after optional blanks.
bool ParseNumber(std::string_view text, ParameterToken &token)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "+" fail.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        // The exponent is taken only when a digit follows it. Otherwise i stays before the "e",
        // which is then read as the start of the unit.
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    std::string_view number = text.substr(0, i);
    // std::from_chars accepts a leading minus but not a plus.
    if (number.front() == '+')
        number.remove_prefix(1);
    const auto result = std::from_chars(number.data(), number.data() + number.size(), token.value);
    // A number beyond a double's range still counts as a number, so that the command can answer
    // DataOutOfRange instead of SyntaxError. from_chars leaves value untouched then, so readers
    // must check outOfRange first.
    token.outOfRange = result.ec == std::errc::result_out_of_range;
    if ((result.ec != std::errc() && !token.outOfRange) ||
        result.ptr != number.data() + number.size())
        return false;
    std::string_view rest = Trim(text.substr(i));
    // Only letters may form the unit: "5 mV" gives MV, while "5 m V" and "5%" are malformed.
    for (char c : rest) {
        if (!IsAlpha(c))
            return false;
    }
    token.type = ParameterToken::Type::Number;
    token.suffix = Upper(rest);
    return true;
}

bool ParseWord(std::string_view text, ParameterToken &token)
{
    for (char c : text) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '_')
            return false;
    }
    token.type = ParameterToken::Type::Word;
    token.word = Upper(text);
    return true;
}

// "(@1)", "(@1,2)", "(@1:2)".
bool ParseChannels(std::string_view text, ParameterToken &token)
{
    if (text.size() < 2 || text.back() != ')')
        return false;
    std::string_view inner = Trim(text.substr(1, text.size() - 2));
    if (inner.empty() || inner.front() != '@')
        return false;
    inner.remove_prefix(1);
    // Each round takes one number and the separator after it. A trailing separator leads to a
    // round without digits, so "(@1,)" is refused.
    for (;;) {
        inner = Trim(inner);
        std::size_t n = 0;
        long channel = 0;
        while (n < inner.size() && IsDigit(inner[n])) {
            // The cap keeps a long run of digits from overflowing, and still lies far above the
            // channels accepted later, so such a number fails the range check there.
            channel = std::min(channel * 10 + (inner[n] - '0'), 1000000L);
            ++n;
        }
        if (n == 0)
            return false;
        token.channels.push_back(channel);
        inner = Trim(inner.substr(n));
        if (inner.empty())
            break;
        // A range is not expanded: "(@1:2)" stores its two ends, 1 and 2, and sets the flag.
        if (inner.front() == ':')
            token.channelRange = true;
        else if (inner.front() != ',')
            return false;
        inner.remove_prefix(1);
    }
    token.type = ParameterToken::Type::Channels;
    return true;
}

ScpiError ParseToken(std::string_view text, ParameterToken &token)
{
    if (text.empty())
        return ScpiError::SyntaxError;
    const char first = text.front();
    bool good = true;
    if (IsDigit(first) || first == '+' || first == '-' || first == '.')
        good = ParseNumber(text, token);
    else if (IsAlpha(first))
        good = ParseWord(text, token);
    else if (first == '(')
        good = ParseChannels(text, token);
    else
        token.type = ParameterToken::Type::Other;
    return good ? ScpiError::NoError : ScpiError::SyntaxError;
}

// A number that must be a whole count: rounded, no unit.
ScpiError WholeNumber(const ParameterToken &token, long minimum, long maximum, long &out)
{
    if (token.type != ParameterToken::Type::Number)
        return ScpiError::SyntaxError;
    if (!token.suffix.empty())
        return ScpiError::SuffixNotAllowed;
    // The size test comes before lround because its result is unspecified when it does not fit a
    // long. Written as a negation, the test would refuse a NaN too.
    if (token.outOfRange || !(std::fabs(token.value) < 1e9))
        return ScpiError::DataOutOfRange;
    // Halves round away from zero: 1.5 becomes 2, and 0.4 becomes 0. The range is checked on the
    // rounded value, which is stored in out even when that check fails.
    out = std::lround(token.value);
    return out < minimum || out > maximum ? ScpiError::DataOutOfRange : ScpiError::NoError;
}

// "CH1" / "CH2".
ScpiError ChannelWord(const ParameterToken &token, int &channel)
{
    const std::string &word = token.word;
    // compare returns 0 on a match, so a nonzero result means the word does not start with CH. The
    // length test demands at least one character after it.
    if (token.type != ParameterToken::Type::Word || word.size() < 3 || word.compare(0, 2, "CH"))
        return ScpiError::SyntaxError;
    long number = 0;
    for (std::size_t i = 2; i < word.size(); ++i) {
        if (!IsDigit(word[i]))
            return ScpiError::SyntaxError;
        // Leading zeros do no harm, so "CH02" is channel 2; the cap prevents overflow as in
        // ParseChannels.
        number = std::min(number * 10 + (word[i] - '0'), 1000000L);
    }
    if (number < 1 || number > 2)
        return ScpiError::DataOutOfRange;
    channel = static_cast<int>(number);
    return ScpiError::NoError;
}

// Expects an upper-cased word and leaves kind alone when it returns false.
bool LevelWord(const std::string &word, LevelKind &kind)
{
    if (word == "MIN" || word == "MINIMUM")
        kind = LevelKind::Minimum;
    else if (word == "MAX" || word == "MAXIMUM")
        kind = LevelKind::Maximum;
    else if (word == "DEF" || word == "DEFAULT")
        kind = LevelKind::Default;
    else if (word == "UP")
        kind = LevelKind::Up;
    else if (word == "DOWN")
        kind = LevelKind::Down;
    else
        return false;
    return true;
}

ScpiError LevelValue(const ParameterToken &token, Unit unit, Level &level)
{
    if (token.type == ParameterToken::Type::Word) {
        level.value = 0.0;
        return LevelWord(token.word, level.kind) ? ScpiError::NoError : ScpiError::SyntaxError;
    }
    if (token.type != ParameterToken::Type::Number)
        return ScpiError::SyntaxError;
    // Suffixes arrive upper-cased, so "mV" and "MV" both mean millivolts: "250 mV" is stored as
    // 0.25. A number without a unit is taken in volts or amperes.
    const char *base = unit == Unit::Volt ? "V" : "A";
    const char *milli = unit == Unit::Volt ? "MV" : "MA";
    double divisor = 1.0;
    if (token.suffix == milli)
        divisor = 1000.0;
    else if (!token.suffix.empty() && token.suffix != base)
        return ScpiError::InvalidSuffix;
    // The unit is checked first, so a number with both a wrong unit and an excessive value reports
    // InvalidSuffix.
    if (token.outOfRange)
        return ScpiError::DataOutOfRange;
    level.kind = LevelKind::Value;
    level.value = token.value / divisor;
    return ScpiError::NoError;
}

ScpiError One(const ParameterToken &token, const CommandRow &row, Request &request)
{
    using Type = ParameterToken::Type;
    switch (row.parameters) {
    case ParameterKind::None: return ScpiError::ParameterNotAllowed;
    case ParameterKind::Level: {
        Level level;
        const ScpiError error = LevelValue(token, row.unit, level);
        // The argument is stored even when error is set, so a request is meaningful only if
        // NoError is returned.
        request.argument = level;
        return error;
    }
    case ParameterKind::LevelQuery: {
        Level level;
        // LevelWord also knows DEF, UP and DOWN, which a query does not take.
        if (token.type != Type::Word || !LevelWord(token.word, level.kind) ||
            (level.kind != LevelKind::Minimum && level.kind != LevelKind::Maximum))
            return ScpiError::SyntaxError;
        request.argument = level;
        return ScpiError::NoError;
    }
    case ParameterKind::Boolean: {
        if (token.type == Type::Word && (token.word == "ON" || token.word == "OFF")) {
            request.argument = token.word == "ON";
            return ScpiError::NoError;
        }
        // Anything but ON or OFF must be a number that rounds to 0 or 1: "0.6" switches on, "2" is
        // DataOutOfRange, and another word is SyntaxError.
        long state = 0;
        const ScpiError error = WholeNumber(token, 0, 1, state);
        request.argument = state == 1;
        return error;
    }
    case ParameterKind::ChannelWord: return ChannelWord(token, request.channel);
    case ParameterKind::ChannelNumber: {
        long channel = 0;
        const ScpiError error = WholeNumber(token, 1, 2, channel);
        request.channel = static_cast<int>(channel);
        return error;
    }
    case ParameterKind::Mode: {
        const std::string &w = token.word;
        if (token.type != Type::Word)
            return ScpiError::SyntaxError;
        if (w == "IND" || w == "INDEPENDENT")
            request.argument = ChannelMode::Independent;
        else if (w == "PAR" || w == "PARALLEL")
            request.argument = ChannelMode::Parallel;
        else if (w == "SER" || w == "SERIES")
            request.argument = ChannelMode::Series;
        else
            return ScpiError::SyntaxError;
        return ScpiError::NoError;
    }
    case ParameterKind::OptionalChannel: {
        // The channel may be written as "CH1" or "(@1)". Both "(@1,2)" and "(@1:2)" hold two
        // numbers and are refused by the size test below.
        if (token.type == Type::Word)
            return ChannelWord(token, request.channel);
        if (token.type != Type::Channels)
            return ScpiError::SyntaxError;
        if (token.channels.size() != 1)
            return ScpiError::ParameterNotAllowed;
        if (token.channels[0] < 1 || token.channels[0] > 2)
            return ScpiError::DataOutOfRange;
        request.channel = static_cast<int>(token.channels[0]);
        return ScpiError::NoError;
    }
    case ParameterKind::Mask:
    case ParameterKind::Slot: {
        const bool mask = row.parameters == ParameterKind::Mask;
        long number = 0;
        // A mask runs from 0 to 255 and a slot from 1 to 4; both are stored as an int.
        const ScpiError error = WholeNumber(token, mask ? 0 : 1, mask ? 255 : 4, number);
        request.argument = static_cast<int>(number);
        return error;
    }
    case ParameterKind::SupplyNumber: {
        if (token.type != Type::Number)
            return ScpiError::SyntaxError;
        if (!token.suffix.empty())
            return ScpiError::SuffixNotAllowed;
        if (token.outOfRange)
            return ScpiError::DataOutOfRange;
        // No limits are applied here beyond what a double can hold.
        request.argument = Level{LevelKind::Value, token.value};
        return ScpiError::NoError;
    }
    }
    return ScpiError::CommandError;
}

// Lists the kinds whose parameter may be left out. ApplyParameters then succeeds without touching
// the request, so its fields keep what the caller put there.
bool TakesNone(ParameterKind kind)
{
    return kind == ParameterKind::None || kind == ParameterKind::LevelQuery ||
           kind == ParameterKind::OptionalChannel;
}

} // namespace

ScpiError SplitParameters(std::string_view text, std::vector<ParameterToken> &tokens)
{
    tokens.clear();
    text = Trim(text);
    // Blank text means no parameters, whereas a blank piece between commas is an error.
    if (text.empty())
        return ScpiError::NoError;
    std::size_t start = 0;
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // One step past the end a comma is assumed, so the last element is cut by the same code as
        // the others. For "1,2" that happens at i = 3.
        const char c = i < text.size() ? text[i] : ',';
        if (quote) {
            // A doubled quote closes the string and reopens it at once, so commas after it are
            // still protected.
            quote = c == quote ? 0 : quote;
            if (i < text.size())
                continue;
            return ScpiError::SyntaxError; // the string never ends
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0)
                return ScpiError::SyntaxError;
        } else if (c == ',' && (depth == 0 || i == text.size())) {
            // Commas inside parentheses belong to a channel list. Depth can be nonzero here only
            // at the end of the text, where it means a parenthesis was left open.
            if (depth != 0)
                return ScpiError::SyntaxError;
            ParameterToken token;
            // ParseToken refuses an empty piece, so "1," fails on what follows the comma. Tokens
            // parsed before the failure stay in the vector.
            const ScpiError error = ParseToken(Trim(text.substr(start, i - start)), token);
            if (error != ScpiError::NoError)
                return error;
            tokens.push_back(std::move(token));
            start = i + 1;
        }
    }
    return ScpiError::NoError;
}

ScpiError ApplyParameters(const CommandRow &row, const std::vector<ParameterToken> &tokens,
                          Request &request)
{
    if (tokens.empty())
        return TakesNone(row.parameters) ? ScpiError::NoError : ScpiError::MissingParameter;
    // No kind takes more than one parameter, so the count is settled here and One sees a single
    // token.
    if (tokens.size() > 1 || row.parameters == ParameterKind::None)
        return ScpiError::ParameterNotAllowed;
    return One(tokens.front(), row, request);
}

} // namespace remote
