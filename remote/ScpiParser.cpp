// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ScpiParser.h"

#include "remote/CommandTable.h"
#include "remote/Parameters.h"

#include <algorithm>
#include <cctype>

namespace remote {

namespace {

// Cuts a line into commands and makes a Request of each. ParseLine starts a LineParser, whose Run
// checks the bytes and then calls Unit for one command at a time; Unit reads the header, looks it
// up and passes the parameter text on to be split and applied. The methods share pos_, which only
// moves forward, and path_, which carries the header path to the next command. The first error
// ends the line.
constexpr long kSuffixCap = 1000000;

// Control bytes such as tab and carriage return count as blanks too; newline does not.
bool IsWhite(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte != '\n' && byte >= 1 && byte <= 32;
}

bool IsAlpha(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool IsMnemonicChar(char c)
{
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '_';
}

class LineParser
{
public:
    explicit LineParser(std::string_view line) : line_(line) {}

    ParsedLine Run()
    {
        ParsedLine parsed;
        // The whole line is checked before any command is read, so a bad byte anywhere, even
        // inside quotes, returns no requests at all.
        for (char c : line_) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == 0 || byte == '\n' || byte > 127) {
                parsed.error = ScpiError::InvalidCharacter;
                return parsed;
            }
        }
        for (;;) {
            SkipWhite();
            if (AtEnd())
                return parsed;
            // A ';' that ends the line never gets here, as AtEnd is tested first: "*RST;" is fine,
            // "*RST;;" is an error.
            if (Peek() == ';') {
                parsed.error = ScpiError::SyntaxError; // an empty command
                return parsed;
            }
            Request request;
            const ScpiError error = Unit(request);
            if (error != ScpiError::NoError) {
                parsed.error = error;
                return parsed;
            }
            parsed.requests.push_back(request);
            // After a successful Unit, ParameterText has stopped either on a separating ';' or at
            // the end.
            if (!AtEnd())
                ++pos_; // the ';' that ended the parameters
        }
    }

private:
    bool AtEnd() const { return pos_ >= line_.size(); }
    // Run has already refused zero bytes, so '\0' can only mean the end of the line.
    char Peek() const { return AtEnd() ? '\0' : line_[pos_]; }

    void SkipWhite()
    {
        while (!AtEnd() && IsWhite(line_[pos_]))
            ++pos_;
    }

    // After a header: blanks, ';' or the end. What could be part of a header is misplaced
    // there ("VOLT??", "VOLT?5"); anything else cannot be part of one at all ("VOLT&").
    ScpiError HeaderEnd() const
    {
        const char c = Peek();
        if (AtEnd() || c == ';' || IsWhite(c))
            return ScpiError::NoError;
        return c == '?' || c == ':' || c == '*' || IsMnemonicChar(c) ? ScpiError::SyntaxError
                                                                     : ScpiError::InvalidCharacter;
    }

    // The text up to the ';' that ends this command, outside quotes and parentheses.
    std::string_view ParameterText()
    {
        const std::size_t start = pos_;
        int depth = 0;
        char quote = 0;
        for (; !AtEnd(); ++pos_) {
            const char c = line_[pos_];
            if (quote) {
                // A doubled quote closes the string and reopens it at once, so a ';' after it is
                // still inside.
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            } else if (c == ';' && depth <= 0) {
                // A stray ')' takes depth below zero, and <= still lets ';' end the command. An
                // unclosed quote or '(' runs to the end of the line.
                break;
            }
        }
        return line_.substr(start, pos_ - start);
    }

    TypedMnemonic Mnemonic()
    {
        const std::size_t start = pos_;
        while (!AtEnd() && IsMnemonicChar(line_[pos_]))
            ++pos_;
        std::size_t end = pos_;
        // Trailing digits are split off as the suffix, but the first character always stays in the
        // name: "sour2" gives name "SOUR" and suffix 2.
        while (end > start + 1 && line_[end - 1] >= '0' && line_[end - 1] <= '9')
            --end;
        TypedMnemonic typed;
        for (std::size_t i = start; i < end; ++i)
            typed.name += static_cast<char>(std::toupper(static_cast<unsigned char>(line_[i])));
        if (end < pos_) {
            long suffix = 0;
            // Capping at every digit keeps the sum at 10000009 or below, so a long run of digits
            // cannot overflow even a 32-bit long.
            for (std::size_t i = end; i < pos_; ++i)
                suffix = std::min(suffix * 10 + (line_[i] - '0'), kSuffixCap);
            typed.suffix = suffix;
        }
        return typed;
    }

    ScpiError Parameters(const CommandRow &row, bool afterColon, Request &request)
    {
        std::vector<ParameterToken> tokens;
        ScpiError error = SplitParameters(ParameterText(), tokens);
        if (error != ScpiError::NoError)
            return error;
        const bool supplyNumber = row.parameters == ParameterKind::SupplyNumber;
        // A value after ':' is allowed only for SupplyNumber rows, and those take no value after a
        // blank. "VSET1" with no value at all passes this test and is left to ApplyParameters.
        if (afterColon != supplyNumber && (afterColon || !tokens.empty()))
            return ScpiError::SyntaxError; // "VOLT:5", "VSET1 5"
        return ApplyParameters(row, tokens, request);
    }

    ScpiError Common(Request &request)
    {
        ++pos_; // '*'
        const std::size_t start = pos_;
        while (!AtEnd() && IsMnemonicChar(line_[pos_]))
            ++pos_;
        const std::string_view name = line_.substr(start, pos_ - start);
        if (name.empty())
            return ScpiError::SyntaxError;
        const bool query = Peek() == '?';
        if (query)
            ++pos_;
        ScpiError error = HeaderEnd();
        if (error != ScpiError::NoError)
            return error;
        const HeaderMatch match = LookupCommon(name, query);
        if (!match.row)
            return match.error;
        request.command = match.row->command;
        return Parameters(*match.row, false, request);
    }

    ScpiError Unit(Request &request)
    {
        if (Peek() == '*')
            return Common(request);
        const bool rooted = Peek() == ':';
        if (rooted)
            ++pos_;
        // Works on a copy of the path, to which this header's mnemonics are added; a leading ':'
        // starts from nothing instead.
        std::vector<TypedMnemonic> typed = rooted ? std::vector<TypedMnemonic>() : path_;
        bool afterColon = false;
        for (;;) {
            // A mnemonic starts with a letter; a byte no header may hold is the worse fault.
            if (!IsAlpha(Peek()))
                return HeaderEnd() == ScpiError::InvalidCharacter ? ScpiError::InvalidCharacter
                                                                  : ScpiError::SyntaxError;
            typed.push_back(Mnemonic());
            if (Peek() != ':')
                break;
            ++pos_;
            if (!IsAlpha(Peek())) {
                // For "VSET1:12.5", pos_ is now at the 1 of 12.5, where ParameterText will start.
                // The value follows directly, so the '?' and HeaderEnd checks below are skipped.
                afterColon = true; // the supply's "VSET1:12.5"
                break;
            }
        }
        const bool query = !afterColon && Peek() == '?';
        if (query)
            ++pos_;
        if (!afterColon) {
            const ScpiError error = HeaderEnd();
            if (error != ScpiError::NoError)
                return error;
        }
        const HeaderMatch match = LookupHeader(typed, query);
        if (!match.row)
            return match.error;
        request.command = match.row->command;
        if (match.suffix) {
            switch (match.row->role) {
            case SuffixRole::None: break;
            case SuffixRole::Channel: request.channel = *match.suffix; break;
            case SuffixRole::State: request.argument = *match.suffix == 1; break;
            case SuffixRole::Mode:
                // The cast checks no range: the suffix must already be 0 to 2, in the order of
                // ChannelMode.
                request.argument = static_cast<ChannelMode>(*match.suffix);
                break;
            case SuffixRole::Slot: request.argument = *match.suffix; break;
            }
        }
        // The loop has pushed at least one mnemonic, so there is one to remove. After "SOUR2:VOLT"
        // the path is SOUR2, and a following "CURR" is looked up as SOUR2, CURR.
        typed.pop_back();
        path_ = std::move(typed);
        return Parameters(*match.row, afterColon, request);
    }

    // A view, not a copy: the caller's text must outlive the parser.
    std::string_view line_;
    std::size_t pos_ = 0;
    std::vector<TypedMnemonic> path_;
};

} // namespace

ParsedLine ParseLine(std::string_view line)
{
    return LineParser(line).Run();
}

} // namespace remote
