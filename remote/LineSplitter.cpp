// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/LineSplitter.h"

namespace remote {

// Feed passes each byte of a line to Keep, which stores it or records the line's first fault.
// Text, fault and a held-back CR are members, so one line may span several calls.
void LineSplitter::Keep(char c)
{
    if (fault_ != ScpiError::NoError)
        return;
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || byte > 127) {
        fault_ = ScpiError::InvalidCharacter;
    } else if (pending_.size() == kMaxLineLength) {
        fault_ = ScpiError::TooMuchData;
    } else {
        pending_.push_back(c);
        return;
    }
    // A bad line is reported without its text, so the memory is given back at once.
    pending_.clear();
    pending_.shrink_to_fit();
}

std::vector<ReceivedLine> LineSplitter::Feed(std::string_view bytes)
{
    std::vector<ReceivedLine> lines;
    for (char c : bytes) {
        if (c == '\n') {
            pendingCr_ = false;
            if (fault_ != ScpiError::NoError)
                lines.push_back({std::string(), fault_});
            else
                lines.push_back({std::move(pending_), ScpiError::NoError});
            // A moved-from string has unspecified contents, so it is emptied before the next line
            // starts.
            pending_.clear();
            fault_ = ScpiError::NoError;
            continue;
        }
        // The CR held back is part of the line after all.
        if (pendingCr_)
            Keep('\r');
        pendingCr_ = c == '\r';
        if (!pendingCr_)
            Keep(c);
    }
    return lines;
}

} // namespace remote
