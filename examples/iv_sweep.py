#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An I-V sweep of channel 1 through psupanel's SCPI socket, with PyVISA.

Start the panel with the socket on, e.g.  psupanel --port COM1 --link --listen 5025
then:  python3 examples/iv_sweep.py --stop 5 --step 0.5 --limit 0.2 > sweep.csv

The output goes off at the end, and also when the sweep fails or is interrupted.
"""
import argparse
import sys

import pyvisa


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resource", default="TCPIP0::127.0.0.1::5025::SOCKET")
    parser.add_argument("--start", type=float, default=0.0, help="first voltage (V)")
    parser.add_argument("--stop", type=float, default=5.0, help="last voltage (V)")
    parser.add_argument("--step", type=float, default=0.5, help="voltage step (V)")
    parser.add_argument("--limit", type=float, default=0.2, help="current limit (A)")
    args = parser.parse_args()
    if args.step <= 0 or args.stop < args.start:
        parser.error("need --step > 0 and --stop >= --start")

    rm = pyvisa.ResourceManager("@py")
    supply = rm.open_resource(args.resource, read_termination="\n", write_termination="\n",
                              timeout=20000)
    try:
        print("#", supply.query("*IDN?"), file=sys.stderr)
        supply.write("*CLS")
        supply.write("INST CH1")
        supply.write(f"VOLT {args.start:g};CURR {args.limit:g}")
        supply.write("OUTP ON")
        check(supply)
        print("set_V,V,A")
        steps = int(round((args.stop - args.start) / args.step))
        for k in range(steps + 1):
            volts = args.start + k * args.step
            supply.write(f"VOLT {volts:g}")
            # MEAS waits for a reading taken after the setting reached the supply.
            v = float(supply.query("MEAS:VOLT?"))
            a = float(supply.query("MEAS:CURR?"))
            check(supply)
            print(f"{volts:g},{v:g},{a:g}", flush=True)
    finally:
        supply.write("OUTP OFF")
        supply.query("*OPC?")
        supply.close()


def check(supply):
    """Stops the sweep on the first error the panel reports (a refusal, the output off)."""
    error = supply.query("SYST:ERR?")
    if not error.startswith("0,"):
        raise SystemExit(f"supply: {error}")


if __name__ == "__main__":
    main()
