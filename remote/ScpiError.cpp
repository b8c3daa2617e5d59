// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ScpiError.h"

namespace remote {

// Gives the text for an error number and formats the reply that carries it. The two functions are
// independent: ErrorReply quotes whatever text its caller passes and does not look the code up.
const char *ErrorText(ScpiError error)
{
    switch (error) {
    case ScpiError::NoError: return "No error";
    case ScpiError::CommandError: return "Command error";
    case ScpiError::InvalidCharacter: return "Invalid character";
    case ScpiError::SyntaxError: return "Syntax error";
    case ScpiError::ParameterNotAllowed: return "Parameter not allowed";
    case ScpiError::MissingParameter: return "Missing parameter";
    case ScpiError::UndefinedHeader: return "Undefined header";
    case ScpiError::HeaderSuffixOutOfRange: return "Header suffix out of range";
    case ScpiError::InvalidSuffix: return "Invalid suffix";
    case ScpiError::SuffixNotAllowed: return "Suffix not allowed";
    case ScpiError::DataOutOfRange: return "Data out of range";
    case ScpiError::TooMuchData: return "Too much data";
    case ScpiError::QueueOverflow: return "Queue overflow";
    }
    return "";
}

std::string ErrorReply(int code, std::string_view text)
{
    std::string reply = std::to_string(code) + ",\"";
    for (char c : text) {
        // One extra quote goes in before the original, so a"b is sent as "a""b". Without it the
        // reader would see the string end early.
        if (c == '"')
            reply += '"';
        reply += c;
    }
    reply += '"';
    return reply;
}

} // namespace remote
