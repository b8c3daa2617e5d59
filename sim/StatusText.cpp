// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/StatusText.h"

namespace psusim {

// Builds the fixed-layout status text by overwriting placeholder characters in a template. The
// normal and faulty variants share that template, so their offsets agree; only the short text
// bypasses it. A mode value outside the enum falls through to "01".
std::string ModeCode(OutputMode mode)
{
    switch (mode) {
    case OutputMode::Series: return "11";
    case OutputMode::Parallel: return "10";
    case OutputMode::Independent: break;
    }
    return "01";
}

namespace {

std::string Layout(char modeHigh, char modeLow, char output)
{
    // Series with the output on overwrites a, b and s to give "TRK:1,1 OUT=1".
    std::string text = "TRK:a,b OUT=s";
    text[4] = modeHigh;
    text[6] = modeLow;
    text[12] = output;
    return text;
}

} // namespace

std::string StatusText(OutputMode mode, bool outputOn)
{
    const std::string code = ModeCode(mode);
    return Layout(code[0], code[1], outputOn ? '1' : '0');
}

std::string StatusTextBadMode(bool outputOn)
{
    return Layout('x', '?', outputOn ? '1' : '0');
}

std::string StatusTextBadOutput(OutputMode mode)
{
    const std::string code = ModeCode(mode);
    return Layout(code[0], code[1], 'x');
}

std::string StatusTextShort()
{
    return "TRK";
}

} // namespace psusim
