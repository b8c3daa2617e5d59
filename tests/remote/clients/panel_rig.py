# SPDX-License-Identifier: GPL-3.0-or-later
"""psusim on a pseudo-terminal and the panel on it, headless, with its SCPI socket on.

The panel is started as a user would start it for a script: --port COM1 --link --listen. The
wire is read from psusim's --verbose log, so a test sees every line that reached the supply.
"""
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time

DEADLINE = 60.0


def wait_until(condition, deadline=DEADLINE, what="condition"):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Wire:
    """The lines psusim received, read from its log as they come."""

    LINE = re.compile(r"^psusim <- (.*)$")

    def __init__(self, stream):
        self._lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for raw in stream:
            match = self.LINE.match(raw.decode("ascii", "replace").rstrip("\n"))
            if match:
                with self._lock:
                    self._lines.append(match.group(1))

    def lines(self):
        with self._lock:
            return list(self._lines)

    def mark(self):
        return len(self.lines())

    def since(self, mark):
        return self.lines()[mark:]

    def settings_since(self, mark):
        """Lines that change the supply (everything but the poll's and the link's queries)."""
        return [line for line in self.since(mark) if not line.endswith("?")]

    def wait_for(self, predicate, mark=0, what="a line"):
        return wait_until(lambda: next((l for l in self.since(mark) if predicate(l)), None),
                          what=what)

    def settings_through(self, mark, last):
        """The settings since mark up to and including the first line equal to last, once it has
        come: the log is read as psusim writes it, a moment after a client's *OPC? says the line
        left the panel."""
        self.wait_for(lambda l: l == last, mark, what=last)
        lines = self.settings_since(mark)
        return lines[:lines.index(last) + 1]


class PanelRig:
    def __init__(self, psusim, psupanel, sim_args=(), panel_args=()):
        self.home = tempfile.mkdtemp(prefix="psupanel-remote-")
        ports = os.path.join(self.home, "psupanel", "ports")
        os.makedirs(ports)
        self.port = free_port()
        self.sim = subprocess.Popen([psusim, "--verbose", "--link", os.path.join(ports, "COM1"),
                                     *sim_args], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
        self.wire = Wire(self.sim.stderr)
        wait_until(lambda: os.path.exists(os.path.join(ports, "COM1")), what="psusim's link")
        env = dict(os.environ, XDG_CONFIG_HOME=self.home, QT_QPA_PLATFORM="offscreen")
        self.panel = subprocess.Popen([psupanel, "--port", "COM1", "--link", "--listen",
                                       f"127.0.0.1:{self.port}", *panel_args], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Linked once the link's status query has gone out and the socket answers.
        self.wire.wait_for(lambda l: l == "STATUS?", what="the link's status query")
        wait_until(self._accepts, what="the panel's socket")

    def _accepts(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def resource(self):
        return f"TCPIP0::127.0.0.1::{self.port}::SOCKET"

    def sim_console(self, line):
        self.sim.stdin.write(line.encode("ascii") + b"\n")
        self.sim.stdin.flush()

    def close(self):
        self.sim.stdin.close()
        for process in (self.panel, self.sim):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class LineClient:
    """A raw socket speaking lines, for what PyVISA does not send."""

    def __init__(self, port, timeout=DEADLINE):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buffer = b""

    def send(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else data.encode("ascii") + b"\n")

    def read_line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("closed by the panel")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("ascii")

    def ask(self, line):
        self.send(line)
        return self.read_line()

    def closed_by_peer(self):
        """True once the panel has closed the connection (data before that is read and kept)."""
        try:
            chunk = self.sock.recv(4096)
        except (ConnectionResetError, BrokenPipeError):
            return True
        if not chunk:
            return True
        self.buffer += chunk
        return False

    def close(self):
        self.sock.close()
