// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace psusim {

// Shows bytes readably for logs: printable ASCII as is, \r \n \t \\ and \xHH for the rest.
std::string EscapeBytes(std::string_view bytes);

// The reverse, for bytes typed on the control console: \r \n \t \\ \s (space) and \xHH
// (two hex digits). Nothing for a dangling or unknown escape.
std::optional<std::string> UnescapeBytes(std::string_view text);

} // namespace psusim
