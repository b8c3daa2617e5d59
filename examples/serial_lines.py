#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The supply's own command lines through psupanel's socket, with pyserial.

A script written for the supply's serial line opens the panel's socket as it would open the
port ("socket://HOST:PORT" in place of "/dev/ttyUSB0") and keeps working while the panel runs.
Start the panel with  psupanel --port COM1 --link --listen 5025  then:
    python3 examples/serial_lines.py
"""
import argparse

import serial


def ask(port, line):
    port.write(line.encode("ascii") + b"\n")
    reply = port.readline()
    if not reply.endswith(b"\n"):
        raise SystemExit(f"no reply to {line}")
    return reply.decode("ascii").strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--url", default="socket://127.0.0.1:5025")
    args = parser.parse_args()
    port = serial.serial_for_url(args.url, timeout=20)
    try:
        port.write(b"VSET2:3.3\n")
        port.write(b"ISET2:0.5\n")
        print("VSET2?", ask(port, "VSET2?"))
        print("ISET2?", ask(port, "ISET2?"))
        print("STATUS?", ask(port, "STATUS?"))
        print("errors:", ask(port, "SYST:ERR?"))
    finally:
        port.close()


if __name__ == "__main__":
    main()
