// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/CommandTable.h"
#include "remote/Request.h"
#include "remote/ScpiError.h"

#include <string>
#include <string_view>
#include <vector>

namespace remote {

// One parameter of a command as typed, before the command's row gives it a meaning.
struct ParameterToken
{
    enum class Type { Number, Word, Channels, Other };
    Type type = Type::Other;
    double value = 0.0;         // Number
    bool outOfRange = false;    // Number: too large or too small for a double
    std::string suffix;         // Number: its unit as typed, upper-cased ("" when none)
    std::string word;           // Word: upper-cased
    std::vector<long> channels; // Channels: "(@1)" is {1}
    bool channelRange = false;  // Channels: "(@1:2)"
};

// Splits the text after a header at its top-level commas. An empty element or one that is
// malformed as a number, word or channel list is SyntaxError. Strings and blocks come back as
// Type::Other, which no command takes.
ScpiError SplitParameters(std::string_view text, std::vector<ParameterToken> &tokens);

// Gives the tokens the meaning the row asks for and stores them in the request.
ScpiError ApplyParameters(const CommandRow &row, const std::vector<ParameterToken> &tokens,
                          Request &request);

} // namespace remote
