// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>

FuzzInput::FuzzInput(const uint8_t *data, size_t size)
    : data_(data), size_(size), pos_(std::min(size, kSetupSize))
{
    // A short input leaves the rest of this zeroed, and pos_ then equals size, so Next finds no
    // chunk.
    uint8_t setup[kSetupSize] = {};
    std::copy(data, data + pos_, setup);
    static const uint8_t kModes[] = {0, 1, 10, 255};
    replyMode = (setup[0] & 0x04) ? setup[0] : kModes[setup[0] & 0x03];
    replyCount = setup[1];
    outputOn = setup[2] & 0x01;
    awaitingReply = setup[2] & 0x02;
    refuseWrites = setup[2] & 0x04;
    statusAnswerDue = setup[2] & 0x08;
    checkedRadio = (setup[2] >> 4) & 0x03;
    queriesOut = (setup[2] >> 6) & 0x03;
    // Bytes 17 and 35 both give 255, while 36 wraps round to 0.
    opCode = setup[3] % 18 == 17 ? 255 : setup[3] % 18;
    modelIndex = setup[4] % 5;
    static const uint8_t kProgressModes[] = {0, 1, 2, 255};
    progressMode = kProgressModes[setup[5] & 0x03];
}

bool FuzzInput::Parse(size_t at, Chunk &chunk, size_t &end) const
{
    if (at >= size_)
        return false;
    // For example, 0xA3 is a nested chunk of 3 bytes that waits for 1 turn.
    const uint8_t header = data_[at++];
    size_t length = header & 0x1F;
    if (length == 0x1F) {
        size_t wide = 0;
        if (at < size_)
            wide = data_[at++];
        // Low byte first: 0x00 0x20 makes 8192, which is then cut to 4096.
        if (at < size_)
            wide |= size_t{data_[at++]} << 8;
        length = std::min(wide, kMaxChunk);
    }
    // Each read above checked at against size_, so at is at most size_ here and the subtraction
    // cannot wrap.
    length = std::min(length, size_ - at);
    chunk.data = data_ + at;
    chunk.length = length;
    chunk.nested = header & 0x80;
    chunk.turns = (header >> 5) & 0x03;
    end = at + length;
    return true;
}

bool FuzzInput::Next(Chunk &chunk)
{
    size_t end = pos_;
    if (!Parse(pos_, chunk, end))
        return false;
    pos_ = end;
    return true;
}

// Only peeks: pos_ stays put, so the following Next returns this same chunk. turns is written only
// on true.
bool FuzzInput::NextNested(int &turns) const
{
    Chunk chunk;
    size_t end;
    if (!Parse(pos_, chunk, end) || !chunk.nested)
        return false;
    turns = chunk.turns;
    return true;
}
