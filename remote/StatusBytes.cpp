// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/StatusBytes.h"

namespace remote {

// Sorts error numbers into event register bits by their hundreds, and works out the status byte
// from esr, ese and sre on request.
std::uint8_t StatusBytes::EventBitFor(int code)
{
    if (code <= -100 && code > -200)
        return kCommandError;
    if (code <= -200 && code > -300)
        return kExecutionError;
    if (code <= -300 && code > -400)
        return kDeviceError;
    if (code <= -400 && code > -500)
        return kQueryError;
    return 0;
}

std::uint8_t StatusBytes::TakeEventStatus()
{
    const std::uint8_t value = esr;
    esr = 0;
    return value;
}

std::uint8_t StatusBytes::StatusByte(bool errorQueueNotEmpty) const
{
    std::uint8_t stb = 0;
    if (errorQueueNotEmpty)
        stb |= kErrorQueueBit;
    if (esr & ese)
        stb |= kEventSummaryBit;
    // Must come after the other bits are set. With esr, ese and sre all 0x20, stb is 0x20 here and
    // becomes 0x60.
    if (stb & sre)
        stb |= kMasterSummaryBit;
    return stb;
}

} // namespace remote
