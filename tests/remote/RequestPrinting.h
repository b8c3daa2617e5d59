// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/Request.h"
#include "remote/ScpiError.h"

#include <ostream>

namespace remote {

// Readable failures for gtest.
inline void PrintTo(const Request &request, std::ostream *out)
{
    *out << Describe(request);
}

// Found by gtest through argument-dependent lookup, so it must stay in the namespace of ScpiError.
// Prints, for example, "-113 Undefined header".
inline void PrintTo(ScpiError error, std::ostream *out)
{
    *out << static_cast<int>(error) << " " << ErrorText(error);
}

inline Request Make(Command command, int channel = 0, Argument argument = {})
{
    Request request;
    request.command = command;
    request.channel = channel;
    request.argument = argument;
    return request;
}

inline Level Value(double value)
{
    return Level{LevelKind::Value, value};
}

// The number is a fixed 0.0, so levels built here from the same kind do not differ.
inline Level Word(LevelKind kind)
{
    return Level{kind, 0.0};
}

} // namespace remote
