// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/LargestProgramFile.h"

#include "program/ProgramCsv.h"

// Builds a program text by repeating one padded row under the header, sized by dividing the space
// left among the maximum number of rows.
std::string LargestProgramFile()
{
    const std::string header = std::string(kProgramCsvHeader) + "\n";
    // Rounding down keeps the total within the bound. A row needs at least 27 bytes, 26 of text
    // and the newline, or the padding length below would wrap around.
    const size_t rowBytes = (kMaxProgramFileBytes - header.size()) / kMaxProgramRows;
    std::string row = "1.5,12.345,1.25,5.5,0.5,on";
    row += std::string(rowBytes - row.size() - 1, ' ') + "\n";
    std::string text = header;
    for (size_t k = 0; k < kMaxProgramRows; ++k)
        text += row;
    return text;
}
