#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Real clients against the panel's SCPI socket, the panel on psusim through its real port.

PyVISA with its pure-Python backend sets, measures, switches and saves; a raw socket and
pyserial's socket:// send the supply's own lines and the bad input; every test checks what
reached the supply on psusim's side.

usage: remote_clients_test.py --psusim PATH --psupanel PATH [--examples DIR] [unittest args]
"""
import argparse
import os
import subprocess
import sys
import unittest

import pyvisa
import serial

from panel_rig import LineClient, PanelRig, wait_until

PATHS = {}
NOT_A_NUMBER = 9.91e37


def value_of(line):
    """The number a setpoint line carries: "VSET1:5.000" -> 5.0."""
    return float(line.split(":", 1)[1])


class RemoteClients(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Channel 1 into 100 ohms stays in constant voltage up to 0.2 A at 5 V... 20 V.
        cls.rig = PanelRig(PATHS["psusim"], PATHS["psupanel"], sim_args=["--load1", "100"])
        cls.rm = pyvisa.ResourceManager("@py")

    @classmethod
    def tearDownClass(cls):
        cls.rm.close()
        cls.rig.close()

    def setUp(self):
        self.visa = self.rm.open_resource(self.rig.resource(), read_termination="\n",
                                          write_termination="\n", timeout=60000)
        self.visa.write("*CLS")
        self.addCleanup(self.release)

    def release(self):
        self.visa.write("OUTP OFF")
        self.visa.query("*OPC?")
        self.visa.write("SYST:LOCK:REL")
        self.visa.query("*OPC?")
        self.visa.close()

    def error(self, client=None):
        return (client or self.visa).query("SYST:ERR?")

    def put_marker(self, client=None):
        """Sets a fresh channel-2 current limit and waits for its line on the wire: the mark
        after it has every earlier line behind it, since psusim's log is read a moment after a
        client's *OPC? says a line left the panel."""
        RemoteClients.markers = getattr(RemoteClients, "markers", 0) + 1
        current = round(0.1 + 0.01 * (RemoteClients.markers % 50), 2)
        if client is None:
            self.visa.write(f"SOUR2:CURR {current}")
            self.assertEqual(self.visa.query("*OPC?"), "1")
        else:
            client.send(f"SOUR2:CURR {current}")
            self.assertEqual(client.ask("*OPC?"), "1")
        is_marker = lambda l: l.startswith("ISET2:") and abs(value_of(l) - current) < 1e-9
        wait_until(lambda: any(is_marker(l) for l in self.rig.wire.lines()), what="the marker")
        lines = self.rig.wire.lines()
        return max(i for i, l in enumerate(lines) if is_marker(l)) + 1

    def assert_nothing_sent_since(self, mark, client=None):
        end = self.put_marker(client)
        self.assertEqual([l for l in self.rig.wire.lines()[mark:end - 1] if not l.endswith("?")],
                         [], "settings that reached the supply")

    def test_identity_names_the_panel_model_and_version(self):
        fields = self.visa.query("*IDN?").split(",")
        self.assertEqual(len(fields), 4, fields)
        self.assertEqual(fields[0], "psupanel")
        version = subprocess.run([PATHS["psupanel"], "--version"], capture_output=True,
                                 text=True, check=True).stdout.split()[-1]
        self.assertEqual(fields[3], version)
        self.assertNotEqual(fields[2], "0", "the supply's identity is known after the link")

    def test_set_switch_measure_and_the_output_off(self):
        wire = self.rig.wire
        mark = self.put_marker()
        self.visa.write("INST CH1;VOLT 5;CURR 0.2")
        self.visa.write("OUTP ON")
        self.assertEqual(self.visa.query("*OPC?"), "1")
        sent = wire.settings_through(mark, "OUT1")
        self.assertIn(5.0, [value_of(l) for l in sent if l.startswith("VSET1:")], sent)
        self.assertIn(0.2, [value_of(l) for l in sent if l.startswith("ISET1:")], sent)
        self.assertEqual(sent[-1], "OUT1", sent)
        self.assertEqual(self.visa.query("OUTP?"), "1")
        self.assertAlmostEqual(float(self.visa.query("MEAS:VOLT?")), 5.0, delta=0.01)
        self.assertAlmostEqual(float(self.visa.query("MEAS:CURR? CH1")), 0.05, delta=0.005)
        self.assertEqual(self.error(), '0,"No error"')

        # A new voltage with the output on goes out with the poll; MEAS reads its effect.
        self.visa.write("VOLT 7.5")
        self.assertAlmostEqual(float(self.visa.query("MEAS:VOLT?")), 7.5, delta=0.01)
        self.assertAlmostEqual(float(self.visa.query("VOLT?")), 7.5)

        self.visa.write("OUTP OFF")
        self.assertEqual(self.visa.query("*OPC?"), "1")
        wire.wait_for(lambda l: l == "OUT0", mark, "OUT0")
        self.assertEqual(float(self.visa.query("MEAS:VOLT?")), NOT_A_NUMBER)
        self.assertTrue(self.error().startswith("-221,"), "MEAS with the output off")

    def test_a_status_or_reading_no_longer_shown_is_stale(self):
        self.visa.write("OUTP ON")
        self.assertAlmostEqual(float(self.visa.query("MEAS:VOLT?")), float(self.visa.query("VOLT?")),
                               delta=0.01)
        self.assertEqual(self.visa.query("STATUS?")[12], "1", "the status read with the output on")
        self.visa.write("OUTP OFF")
        self.assertEqual(self.visa.query("*OPC?"), "1")
        self.assertEqual(self.visa.query("OUTP?"), "0")
        self.assertEqual(self.error(), '0,"No error"')
        # The panel shows the output off and its readouts empty: so does every answer.
        for query in ("STATUS?", "FETC:VOLT?", "VOUT1?", "IOUT1?"):
            with self.subTest(query=query):
                self.assertEqual(self.visa.query(query), "9.91E+37")
                self.assertEqual(self.error(), '-230,"Data corrupt or stale"')
        self.visa.write("OUTP:MODE SER")
        self.addCleanup(lambda: self.visa.write("OUTP:MODE IND"))
        self.assertEqual(self.visa.query("OUTP:MODE?"), "SER")
        self.assertEqual(self.visa.query("STATUS?"), "9.91E+37")
        self.assertEqual(self.error(), '-230,"Data corrupt or stale"')

    def test_a_value_beyond_the_limits_sends_nothing(self):
        wire = self.rig.wire
        self.visa.write("VOLT 3")
        self.visa.query("*OPC?")
        mark = self.put_marker()
        for line in ("VOLT 40", "CURR 9", "SOUR2:VOLT -1", "VOLT 33000MV"):
            with self.subTest(line=line):
                self.visa.write(line)
                self.assertEqual(self.error(), '-222,"Data out of range"')
        self.assertEqual(self.visa.query("*OPC?"), "0", "none of them left")
        self.assertEqual(float(self.visa.query("VOLT?")), 3.0)
        self.assert_nothing_sent_since(mark)

    def test_save_and_recall_go_out_as_the_dialogs_do(self):
        wire = self.rig.wire
        mark = self.put_marker()
        self.visa.write("*SAV 2")
        self.assertEqual(self.visa.query("*OPC?"), "1")
        wire.wait_for(lambda l: l == "SAV2", mark, "SAV2")
        self.visa.write("*RCL 2")
        self.assertEqual(self.visa.query("*OPC?"), "1")
        wire.wait_for(lambda l: l == "RCL2", mark, "RCL2")
        self.assertEqual(self.error(), '0,"No error"')
        self.visa.write("*SAV 5")
        self.assertTrue(self.error().startswith("-222,"))

    def test_the_supply_own_lines_over_a_raw_socket(self):
        wire = self.rig.wire
        client = LineClient(self.rig.port)
        self.addCleanup(client.close)
        mark = self.put_marker()
        self.visa.write("SYST:LOCK:REL")  # the raw client acts now
        self.visa.query("*OPC?")
        client.send("VSET2:3.3")
        self.assertAlmostEqual(float(client.ask("VSET2?")), 3.3)
        wire.wait_for(lambda l: l.startswith("VSET2:") and value_of(l) == 3.3, mark, "VSET2")
        self.assertEqual(client.ask("SYST:ERR?"), '0,"No error"')
        client.send("SYST:LOCK:REL")

    def test_pyserial_opens_the_socket_as_a_port(self):
        self.visa.write("SYST:LOCK:REL")
        self.visa.query("*OPC?")
        port = serial.serial_for_url(f"socket://127.0.0.1:{self.rig.port}", timeout=60)
        self.addCleanup(port.close)
        port.write(b"ISET2:0.5\nISET2?\n")
        self.assertAlmostEqual(float(port.readline().decode()), 0.5)
        port.write(b"SYST:LOCK:REL\n")

    def test_control_belongs_to_the_first_client_until_it_lets_go(self):
        other = LineClient(self.rig.port)
        self.addCleanup(other.close)
        self.visa.write("VOLT 2")
        self.visa.query("*OPC?")
        mark = self.put_marker()
        other.send("VOLT 4")
        self.assertTrue(other.ask("SYST:ERR?").startswith("-203,"))
        self.assertEqual(float(other.ask("VOLT?")), 2.0, "queries are answered")
        self.assert_nothing_sent_since(mark)
        self.visa.write("SYST:LOCK:REL")
        self.visa.query("*OPC?")
        other.send("VOLT 4")
        self.assertEqual(other.ask("*OPC?"), "0", "its VOLT 4 refused before did not leave")
        self.assertEqual(float(self.visa.query("VOLT?")), 4.0)
        other.send("SYST:LOCK:REL")
        other.ask("*OPC?")

    def test_bad_input_is_reported_and_sends_nothing(self):
        client = LineClient(self.rig.port)
        self.addCleanup(client.close)
        self.visa.write("SYST:LOCK:REL")  # the raw client acts now
        self.visa.query("*OPC?")
        mark = self.put_marker(client)
        cases = [
            (b"VOLT " + b"1" * 5000 + b"\n", "-223,"),
            (b"VOLT\x00 1\n", "-101,"),
            (b"VOLT \xff1\n", "-101,"),
            (b"VOLTAGEX 1\n", "-113,"),
            (b"VOLT\n", "-109,"),
        ]
        for data, code in cases:
            with self.subTest(data=data[:20]):
                client.send(data)
                self.assertTrue(client.ask("SYST:ERR?").startswith(code))
        self.assert_nothing_sent_since(mark, client)
        client.send("SYST:LOCK:REL")
        self.assertEqual(client.ask("*OPC?"), "1")

    def test_a_fifth_connection_is_told_and_closed(self):
        clients = [LineClient(self.rig.port) for _ in range(3)]  # with PyVISA's, four
        for client in clients:
            self.addCleanup(client.close)
            self.assertEqual(client.ask("*TST?"), "0")
        fifth = LineClient(self.rig.port)
        self.addCleanup(fifth.close)
        told = fifth.read_line()
        self.assertTrue(told, "the fifth client is told why")
        wait_until(fifth.closed_by_peer, what="the fifth connection closed")
        self.assertEqual(self.visa.query("*TST?"), "0")

    @unittest.skipUnless(os.geteuid() == 0, "needs root to connect as another user")
    def test_another_user_of_this_machine_is_refused(self):
        mark = self.put_marker()
        script = ("import socket,sys\n"
                  f"s = socket.create_connection(('127.0.0.1', {self.rig.port}), timeout=60)\n"
                  "s.sendall(b'VOLT 9\\n')\n"
                  "data = b''\n"
                  "while True:\n"
                  "    chunk = s.recv(4096)\n"
                  "    if not chunk: break\n"
                  "    data += chunk\n"
                  "sys.stdout.write(data.decode('ascii', 'replace'))\n")
        visitor = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  sys.executable, "-c", script], capture_output=True, text=True,
                                 timeout=120)
        self.assertEqual(visitor.returncode, 0, visitor.stderr)
        self.assertIn("another user", visitor.stdout)
        self.assert_nothing_sent_since(mark)
        self.assertNotEqual(float(self.visa.query("VOLT?")), 9.0)

    def test_the_example_sweep_runs(self):
        sweep = subprocess.run([sys.executable, os.path.join(PATHS["examples"], "iv_sweep.py"),
                                "--resource", self.rig.resource(), "--stop", "2", "--step", "1",
                                "--limit", "0.2"], capture_output=True, text=True, timeout=600)
        self.assertEqual(sweep.returncode, 0, sweep.stderr)
        rows = [l.split(",") for l in sweep.stdout.splitlines()[1:]]
        self.assertEqual([float(r[0]) for r in rows], [0.0, 1.0, 2.0])
        for set_v, v, _ in rows:
            self.assertAlmostEqual(float(v), float(set_v), delta=0.01)
        self.assertEqual(self.visa.query("OUTP?"), "0", "the sweep switches the output off")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--psusim", required=True)
    parser.add_argument("--psupanel", required=True)
    parser.add_argument("--examples", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                           "..", "examples"))
    known, rest = parser.parse_known_args()
    PATHS.update(psusim=known.psusim, psupanel=known.psupanel, examples=known.examples)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
