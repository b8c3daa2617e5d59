#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpus of route_fuzz into tests/fuzz/corpus/ (layout: FuzzInput.h).

Each seed is a control state and a chunk stream that reaches one path of the routing; the
fuzzer mutates from there. Run again after changing the input layout.
"""
import os
import sys

LINK, MONITOR, RECALL, NONE = 0, 1, 2, 3          # mode selectors, bits 0-1 of setup byte 0
OUTPUT_ON, AWAITING, REFUSE, STATUS_DUE = 0x01, 0x02, 0x04, 0x08    # setup byte 2
IDLE = 17                                          # setup byte 3 for OpCode 255
OP_LINK, OP_POLL, OP_RECALL = 0, 1, 10
STEP, COUNTDOWN, NO_PROGRESS = 1, 2, 3             # setup byte 5
T = b"\n\r"                                        # the reply terminator bytes


def setup(mode, count=0, flags=0, radio=1, op=0, model=1, progress=NO_PROGRESS):
    # Every seed starts as if a "STATUS?" had gone out, so that a status in its stream is
    # decoded; the fuzzer takes the flag away as it mutates.
    return bytes([mode, count, flags | STATUS_DUE | (radio << 4), op, model, progress])


def chunk(data, nested=False, turns=0):
    flag = (0x80 | turns << 5) if nested else 0
    if len(data) < 0x1F:
        return bytes([len(data) | flag]) + data
    return bytes([0x1F | flag, len(data) & 0xFF, len(data) >> 8]) + data


def replies(*texts):
    return b"".join(chunk(t + T) for t in texts)


def status(code, out):
    return b"TRK:" + code[:1] + b"," + code[1:2] + b" OUT=" + out


VALUES = [b"1.000", b"2.000", b"0.500", b"0.600", b"0.998", b"0.012", b"1.999", b"0.020"]

SEEDS = {
    "link-sequence": setup(LINK, op=OP_LINK, progress=STEP)
    + replies(b"PSU 1.0", *VALUES, status(b"01", b"0")),
    "link-output-on-parallel": setup(LINK, op=OP_LINK, progress=STEP)
    + replies(b"PSU 1.0", *VALUES, status(b"10", b"1")),
    "link-non-numeric-setpoints": setup(LINK, count=1, op=OP_LINK, progress=STEP)
    + replies(b"ERR", b" ", b"", b"1.2.3", b"-", b"+.e5"),
    "monitor-two-cycles": setup(MONITOR, flags=OUTPUT_ON, op=OP_POLL)
    + replies(*VALUES, status(b"01", b"1"), *VALUES, status(b"11", b"1")),
    "monitor-idle-readouts": setup(MONITOR, flags=OUTPUT_ON, op=IDLE)
    + replies(*VALUES[:5]),
    "recall-sequence-series": setup(RECALL, op=OP_RECALL, progress=STEP)
    + replies(*VALUES, status(b"11", b"1"), b"9.999"),
    "recall-output-off": setup(RECALL, count=8, flags=OUTPUT_ON, radio=2, op=OP_RECALL)
    + replies(status(b"10", b"0")),
    "recall-bad-code-requery": setup(RECALL, count=8, op=OP_RECALL, progress=STEP)
    + chunk(status(b"x?", b"1") + T) + chunk(status(b"01", b"1") + T, nested=True),
    "link-bad-code-idle": setup(LINK, count=9, op=IDLE, progress=STEP)
    + replies(status(b"x?", b"1"), b"1.0", status(b"01", b"0")),
    "status-short": setup(RECALL, count=8, op=OP_RECALL)
    + replies(b"TRK:0,1 OUT=1 and more") + chunk(b"TRK" + T) + replies(b"TRK"),
    "status-non-integer-code": setup(RECALL, count=8, op=OP_RECALL)
    + replies(status(b"1.", b"1"), status(b"1", b".")),
    "status-bad-output": setup(RECALL, count=8, flags=OUTPUT_ON, op=OP_RECALL)
    + replies(status(b"01", b"x")),
    "one-byte-chunks": setup(MONITOR, flags=OUTPUT_ON, op=OP_POLL)
    + chunk(b"\r") + chunk(b"\n") + chunk(b"1") + chunk(b"1.2") + chunk(b"34" + T)
    + chunk(b"\r"),
    "burst-2048-digits": setup(MONITOR, count=3, flags=OUTPUT_ON, op=OP_POLL)
    + chunk(b"7" * 2046 + T) + chunk(b" " * 1000 + b"1.5" + b" " * 1043 + T),
    "length-past-cap": setup(RECALL, op=OP_RECALL)
    + bytes([0x1F, 0xFF, 0xFF]) + b"3.3" * 1400 + T,
    "nul-bytes": setup(RECALL, op=OP_RECALL, progress=STEP)
    + chunk(b"1.5\0" + T) + chunk(b"\0\0\r") + chunk(b"\0") + chunk(b"TRK:\0,\0 OUT=\0" + T),
    "high-bytes": setup(RECALL, count=8, op=OP_RECALL)
    + chunk(b"TRK:\xff,\x80 OUT=\xc3" + T) + chunk("\u8f93\u51fa".encode() + T)
    + chunk(bytes(range(0x80, 0x100)) + T),
    "count-wrap": setup(LINK, count=254, op=OP_LINK, progress=STEP)
    + replies(b"1", b"2", b"3", b"4", b"5"),
    "arbitrary-modes": setup(0x05, count=9) + replies(b"1.0", status(b"01", b"1")),
    "countdown-on-requery": setup(RECALL, count=8, flags=AWAITING, op=OP_RECALL,
                                  progress=COUNTDOWN)
    + replies(status(b"x?", b"1")),
    "refused-writes": setup(RECALL, count=8, flags=REFUSE, op=OP_RECALL)
    + replies(status(b"??", b"0"), status(b"10", b"1")),
    "nested-bad-status-chain": setup(RECALL, count=8, op=OP_RECALL, progress=STEP)
    + chunk(status(b"xx", b"1") + T)
    + b"".join(chunk(status(b"xx", b"1") + T, nested=True) for _ in range(6))
    + chunk(status(b"01", b"1") + T, nested=True),
    "switch-off-abandoned": setup(RECALL, count=8, flags=OUTPUT_ON | AWAITING, op=OP_RECALL)
    + chunk(status(b"01", b"0") + T) + chunk(status(b"01", b"x") + b"\n", nested=True, turns=1),
    "nested-status-during-mode-switch": setup(RECALL, count=8, flags=OUTPUT_ON, op=OP_RECALL)
    + chunk(status(b"11", b"1") + T) + chunk(status(b"01", b"1") + b"\n", nested=True),
    "empty-chunks": setup(MONITOR, flags=OUTPUT_ON, op=OP_POLL)
    + bytes([0, 0x80, 0x1F, 0, 0]) + replies(b"1.0"),
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds in {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
