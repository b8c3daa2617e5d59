// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/Request.h"
#include "remote/ScpiError.h"

#include <optional>
#include <string_view>
#include <vector>

namespace remote {

// A line's commands in order. When error is set it belongs after the requests: the commands
// before the faulty one stand, the faulty one and the rest of the line are dropped.
struct ParsedLine
{
    std::vector<Request> requests;
    std::optional<ScpiError> error;
};

// Parses one line (a program message) without its terminator.
//
// Headers are case-insensitive and take a node's long or short form; optional nodes may be left
// out. Commands on a line are parted by ';'. A header starting with ':' is read from the root;
// any other header is read below the path of the header before it, that is, the mnemonics typed
// for it (optional ones left out do not count) less its last one, so "SOUR2:VOLT 5;CURR 1" sets
// channel 2's current. Common commands ("*RST") leave that path alone, and each line starts at
// the root. An empty line, or a ';' at the very end, is no command.
ParsedLine ParseLine(std::string_view line);

} // namespace remote
