// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace remote {

// The IEEE 488.2 status of one client: the event status register, its enable mask and the
// service request enable mask. The status byte is worked out from them when asked for.
struct StatusBytes
{
    // Event status register bits.
    static constexpr std::uint8_t kOperationComplete = 1 << 0; // OPC
    static constexpr std::uint8_t kQueryError = 1 << 2;        // QYE
    static constexpr std::uint8_t kDeviceError = 1 << 3;       // DDE
    static constexpr std::uint8_t kExecutionError = 1 << 4;    // EXE
    static constexpr std::uint8_t kCommandError = 1 << 5;      // CME

    // Status byte bits.
    static constexpr std::uint8_t kErrorQueueBit = 1 << 2;    // the error queue is not empty
    static constexpr std::uint8_t kEventSummaryBit = 1 << 5;  // ESB: ESR & ESE is not zero
    static constexpr std::uint8_t kMasterSummaryBit = 1 << 6; // MSS: STB & SRE is not zero

    std::uint8_t esr = 0;
    std::uint8_t ese = 0;
    std::uint8_t sre = 0;

    // The ESR bit an error number sets by its class: -1xx CME, -2xx EXE, -3xx DDE, -4xx QYE;
    // 0 for any other number.
    static std::uint8_t EventBitFor(int code);
    void NoteError(int code) { esr |= EventBitFor(code); }

    // *ESR?: the register's value, then cleared.
    std::uint8_t TakeEventStatus();

    // *STB?. MSS summarises the other bits, so SRE's own bit 6 enables nothing.
    std::uint8_t StatusByte(bool errorQueueNotEmpty) const;
};

} // namespace remote
