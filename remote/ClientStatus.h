// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/ErrorQueue.h"
#include "remote/ScpiError.h"
#include "remote/StatusBytes.h"

#include <cstdint>
#include <string>

namespace remote {

// A client's error queue and status bytes kept in step: every error reported sets its ESR bit.
class ClientStatus
{
public:
    void Report(ScpiError error);
    void Report(int code, std::string text);

    // SYSTem:ERRor?
    std::string NextErrorReply() { return queue_.PopReply(); }
    // *STB?
    std::uint8_t StatusByte() const { return bytes_.StatusByte(!queue_.Empty()); }
    // *CLS: the queue and the event status register; the enable masks stay.
    void Clear();

    StatusBytes &Bytes() { return bytes_; }
    const StatusBytes &Bytes() const { return bytes_; }
    const ErrorQueue &Queue() const { return queue_; }

private:
    ErrorQueue queue_;
    StatusBytes bytes_;
};

} // namespace remote
