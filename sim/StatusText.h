// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/SupplyState.h"

#include <string>

namespace psusim {

// Status reply layout, 13 characters, read by byte position:
//
//     offset  0123456789012
//     text    TRK:a,b OUT=s
//
// a (offset 4) and b (offset 6) form the output-mode code: "01" independent, "10" parallel,
// "11" series tracking. s (offset 12) is the output state, '0' off or '1' on.
// Example: "TRK:0,1 OUT=1" is independent mode with the output on.

std::string ModeCode(OutputMode mode);
std::string StatusText(OutputMode mode, bool outputOn);

// Faulty variants for exercising a panel's decoders.
std::string StatusTextBadMode(bool outputOn);     // "TRK:x,? OUT=s"
std::string StatusTextBadOutput(OutputMode mode); // 'x' at offset 12
std::string StatusTextShort();                    // "TRK"

} // namespace psusim
