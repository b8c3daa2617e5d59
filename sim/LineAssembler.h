// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace psusim {

// Cuts received bytes into lines. A line ends at CR, at LF, or at CR LF (the LF right after a
// CR is swallowed, even when it arrives in a later read). Lines keep every other byte as
// received. A line longer than kMaxLineLength is cut there; the rest up to its terminator is
// discarded so that garbage without terminators cannot grow memory.
class LineAssembler
{
public:
    static constexpr std::size_t kMaxLineLength = 1024;

    // Returns the lines completed by these bytes, in order.
    std::vector<std::string> Feed(std::string_view bytes);

    // Bytes of the line still waiting for its terminator.
    const std::string &Pending() const { return pending_; }

private:
    std::string pending_;
    bool lastWasCr_ = false;
};

} // namespace psusim
