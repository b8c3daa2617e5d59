// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace remote {

// The error numbers a remote client can read back with SYSTem:ERRor?. The class of a number
// (-1xx command, -2xx execution, -3xx device, -4xx query) decides which event status bit it sets.
enum class ScpiError : int {
    NoError = 0,
    CommandError = -100,
    InvalidCharacter = -101,
    SyntaxError = -102,
    ParameterNotAllowed = -108,
    MissingParameter = -109,
    UndefinedHeader = -113,
    HeaderSuffixOutOfRange = -114,
    InvalidSuffix = -131,
    SuffixNotAllowed = -138,
    DataOutOfRange = -222,
    TooMuchData = -223,
    QueueOverflow = -350,
};

// The standard text of an error, "" for a number not in the list above.
const char *ErrorText(ScpiError error);

// The reply to SYSTem:ERRor?: -113,"Undefined header". A quote in the text is doubled so that
// the reply stays one string.
std::string ErrorReply(int code, std::string_view text);

} // namespace remote
