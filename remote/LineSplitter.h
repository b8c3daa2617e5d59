// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/ScpiError.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

// One line as received, without its terminator. A line that broke a rule carries the error and
// no text.
struct ReceivedLine
{
    std::string text;
    ScpiError error = ScpiError::NoError;

    bool operator==(const ReceivedLine &other) const
    {
        return text == other.text && error == other.error;
    }
};

// Cuts a client's bytes into lines. LF ends a line; a CR right before the LF is dropped with it
// (also when the two arrive in different reads), a CR anywhere else stays in the line. A line
// longer than kMaxLineLength is discarded as TooMuchData, a line holding a NUL or a byte above
// 127 as InvalidCharacter, whichever comes first in the line. Once a line is known to be bad its
// further bytes are not kept, so memory stays bounded whatever a client sends.
class LineSplitter
{
public:
    static constexpr std::size_t kMaxLineLength = 4096;

    // The lines these bytes complete, in order.
    std::vector<ReceivedLine> Feed(std::string_view bytes);

    // Bytes held for the line still waiting for its LF (at most kMaxLineLength + 1).
    std::size_t PendingSize() const { return pending_.size() + (pendingCr_ ? 1 : 0); }

private:
    void Keep(char c);

    std::string pending_;
    bool pendingCr_ = false; // a CR not yet known to be the line's end
    ScpiError fault_ = ScpiError::NoError;
};

} // namespace remote
