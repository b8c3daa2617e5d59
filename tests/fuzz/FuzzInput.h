// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One fuzz input read as the control state a chunk stream arrives in, then the chunks.
//
// Setup, 6 bytes (missing ones read as 0):
//   0  ReplyMode: bit 2 clear picks 0, 1, 10 or 255 by bits 0-1; bit 2 set takes the byte as is
//   1  ReplyCount, as is
//   2  bit 0 OutputOn, bit 1 AwaitingReply, bit 2 the port refuses writes,
//      bit 3 StatusAnswerDue (a "STATUS?" went out), bits 4-5 the checked mode radio (0
//      none, 1..3), bits 6-7: 0 the chunks come with no arrival time (each reply answers the next
//      query); 1..3 they arrive stamped with the time of delivery, and that many queries of the
//      sequence are out and unanswered at the start
//   3  OpCode: byte % 18, where 17 stands for 255 (idle)
//   4  ModelIndex: byte % 5 (0 and 4 are outside the model range)
//   5  ProgressMode: 0, 1, 2 or 255 by bits 0-1
// Then chunks, each a header byte and its bytes:
//   bits 0-4 the length; 31 means a 16-bit little-endian length follows, capped at 4096 (twice
//   the largest burst the serial component delivers, so that the receive handler's own cut is
//   reached too).
//   bit 7 set: the chunk arrives during a wait of the routing still running (nested), after as
//   many turns of the event queue as bits 5-6 say (0..3) since the chunk before arrived; a
//   turn is one WaitTicks or one repeat of WaitRepeated. Clear: it arrives once the handlers
//   have returned.
// A length running past the end takes what is left.

#include <cstddef>
#include <cstdint>

struct Chunk
{
    const uint8_t *data = nullptr;
    size_t length = 0;
    bool nested = false;
    int turns = 0; // turns of the queue before a nested chunk arrives
};

class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size);

    uint8_t replyMode = 0;
    uint8_t replyCount = 0;
    bool outputOn = false;
    bool awaitingReply = false;
    bool refuseWrites = false;
    bool statusAnswerDue = false;
    int checkedRadio = 0;
    int queriesOut = 0; // 0: chunks without an arrival time
    uint8_t opCode = 0;
    uint8_t modelIndex = 0;
    uint8_t progressMode = 0;

    // The next chunk; false when none is left.
    bool Next(Chunk &chunk);
    // Whether a next chunk exists and arrives nested; then how many turns it waits for.
    bool NextNested(int &turns) const;

    static constexpr size_t kSetupSize = 6;
    static constexpr size_t kMaxChunk = 4096;

private:
    bool Parse(size_t at, Chunk &chunk, size_t &end) const;

    const uint8_t *data_;
    size_t size_;
    size_t pos_;
};
