#!/usr/bin/env python3
"""The launcher's whole road on one machine: the real binary under its own
Xvfb, the real x11vnc behind the WinVnc4.exe adapter, the parameters
document from a local HTTP server and a listener that must receive the RFB
banner. Dialogs and boxes are answered with xdotool; a box's text is read
by its title; an information box's text by the message log. The error
texts themselves are checked by the in-process launcher tests.

    launcher_e2e.py LAUNCHER_BINARY [unittest options]
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

from support_centre import (DOCUMENT_PATH, INSTALLER_URL, DocumentServer, PlainListener,  # noqa: E402
                            installer_script)
from xvfb_display import start_xvfb  # noqa: E402

LAUNCHER = None  # set from the command line




def xdotool(*args, env):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)


class LauncherRoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("Xvfb", "x11vnc", "xdotool", "xclip"):
            if not shutil.which(tool):
                raise RuntimeError("%s is missing: run scripts/install-deps.sh" % tool)
        cls.xvfb, cls.display = start_xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="launcher-e2e-")
        self.app = os.path.join(self.work, "app")
        self.state = os.path.join(self.work, "state")
        os.makedirs(self.app)
        os.makedirs(self.state)
        # The launcher reads its settings beside itself: each test runs its
        # own copy, in the folder where WinVnc4.exe is looked for.
        shutil.copy2(LAUNCHER, os.path.join(self.app, "Dizovararizozo"))
        self.env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        self.env.update(DISPLAY=self.display, TMPDIR=self.state, XDG_RUNTIME_DIR=self.state,
                        QT_QPA_PLATFORM="xcb")
        self.launcher = None
        self.closers = []

    def tearDown(self):
        if self.launcher and self.launcher.poll() is None:
            self.launcher.kill()
            self.launcher.wait()
        for pid in self.server_pids():
            os.kill(pid, 15)
        for close in self.closers:
            close()
        shutil.rmtree(self.work, ignore_errors=True)

    # -- set-up helpers ---------------------------------------------------

    def install_server(self):
        """The adapter, installed by its script, behind a wrapper that
        records each command line the launcher gives it."""
        real = os.path.join(self.work, "vnc")
        subprocess.run([os.path.join(SOURCE, "tools", "vnc", "install.sh"), real], check=True,
                       stdout=subprocess.DEVNULL)
        wrapper = os.path.join(self.app, "WinVnc4.exe")
        with open(wrapper, "w") as out:
            out.write("#!/bin/sh\n"
                      "{ for a in \"$@\"; do printf '[%%s]' \"$a\"; done; echo; } >> '%s'\n"
                      "exec '%s' \"$@\"\n" % (os.path.join(self.work, "calls.log"), os.path.join(real, "WinVnc4.exe")))
        os.chmod(wrapper, 0o755)

    def write_settings(self, url):
        with open(os.path.join(self.app, "Dizovararizozo.INI"), "w") as out:
            out.write("[Rutas]\r\nWebVelkaro=%s\r\n" % url)

    def serve(self, routes=None, silent=False):
        server = DocumentServer(routes, silent=silent)
        self.closers.append(server.close)
        return server

    def listen(self):
        listener = PlainListener(0)
        self.closers.append(listener.close)
        return listener

    def serve_document(self, text):
        server = self.serve({DOCUMENT_PATH: (200, text.encode())})
        self.write_settings(server.url())
        return server

    # -- observation helpers ----------------------------------------------

    def run_launcher(self):
        with open(os.path.join(self.work, "stderr.txt"), "wb") as errors:
            self.launcher = subprocess.Popen([os.path.join(self.app, "Dizovararizozo")], cwd=self.app,
                                             env=self.env, stdout=subprocess.DEVNULL, stderr=errors)

    def launcher_errors(self):
        with open(os.path.join(self.work, "stderr.txt"), errors="replace") as errors:
            return errors.read()

    def wait_window(self, title, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title), env=self.env)
            if found.returncode == 0 and found.stdout.split():
                return found.stdout.split()[0]
            if self.launcher.poll() is not None:
                self.fail("launcher ended (%d) without window %r: %s"
                          % (self.launcher.returncode, title, self.launcher_errors()))
            time.sleep(0.1)
        self.fail("no window %r within %d s" % (title, timeout))

    def answer_box(self, title, timeout=20):
        """Waits for the box called `title` (the information box is called
        "Información", the error box carries the program's title), presses
        Enter and waits for the launcher to end."""
        window = self.wait_window(title, timeout)
        xdotool("windowfocus", "--sync", window, env=self.env)
        xdotool("key", "Return", env=self.env)
        self.assertEqual(self.launcher.wait(timeout=20), 0, self.launcher_errors())

    def logged_messages(self):
        """The message log, which the launcher's boxes never write."""
        try:
            with open(os.path.join(self.app, "Dizovararizozo.MSG"), encoding="utf-8") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def calls(self):
        try:
            with open(os.path.join(self.work, "calls.log")) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def server_pids(self):
        pids = []
        for root, _, files in os.walk(self.state):
            for name in files:
                if name.endswith(".pid"):
                    with open(os.path.join(root, name)) as f:
                        pid = int(f.read().strip() or 0)
                    if pid and os.path.exists("/proc/%d" % pid):
                        pids.append(pid)
        return pids

    def server_command_line(self):
        pids = self.server_pids()
        self.assertEqual(len(pids), 1, "exactly one x11vnc serves the display")
        with open("/proc/%d/cmdline" % pids[0], "rb") as f:
            return f.read().split(b"\0")

    def assert_nothing_started(self):
        self.assertEqual(self.calls(), [])
        self.assertEqual(self.server_pids(), [])

    # -- the road ---------------------------------------------------------

    def test_plain_address_brings_the_desktop_to_the_support_centre(self):
        self.install_server()
        listener = self.listen()
        server = self.serve_document("127.0.0.1:%d\r\n" % listener.port)
        self.run_launcher()
        self.answer_box("Información")
        self.assertEqual(self.logged_messages(), "", "the success box is the plain one and leaves no log")
        self.assertEqual(self.calls(), ["[-noconsole]", "[-connect][127.0.0.1:%d]" % listener.port])
        banner = listener.wait_for_banner(20)
        self.assertIsNotNone(banner, "no connection reached the support centre")
        self.assertRegex(banner, rb"^RFB 003\.00\d\n$")
        command = self.server_command_line()
        self.assertIn(b"-rfbport", command)
        self.assertEqual(command[command.index(b"-rfbport") + 1], b"0")
        self.assertEqual(command[command.index(b"-rfbportv6") + 1], b"-1")
        self.assertEqual(len(server.requests), 1)
        path, headers = server.requests[0]
        self.assertEqual(path, DOCUMENT_PATH)
        self.assertEqual(headers.get("Cache-Control"), "no-cache")

    def test_second_technician_chosen_gets_the_connection(self):
        self.install_server()
        first_line, ana, luis, eva = self.listen(), self.listen(), self.listen(), self.listen()
        self.serve_document("127.0.0.1:%d\r\n[Tecnicos]\r\nAna=%d\r\nLuis=%d\r\nEva=%d\r\n"
                            % (first_line.port, ana.port, luis.port, eva.port))
        self.run_launcher()
        dialog = self.wait_window("Selecccione un técnico")
        xdotool("windowfocus", "--sync", dialog, env=self.env)
        # Rows are 16 pixels high under a 16-pixel caption, inside a 5-pixel
        # border: the second row's middle is about 45 pixels down.
        xdotool("mousemove", "--window", dialog, "40", "45", env=self.env)
        xdotool("click", "--repeat", "2", "--delay", "100", "1", env=self.env)
        self.answer_box("Información")
        self.assertEqual(self.logged_messages(), "", "the success box is the plain one and leaves no log")
        self.assertEqual(self.calls(), ["[-noconsole]", "[-connect][127.0.0.1:%d]" % luis.port])
        self.assertRegex(luis.wait_for_banner(20) or b"", rb"^RFB 003\.00\d\n$")
        self.assertEqual(first_line.banners + ana.banners + eva.banners, [])

    def test_cancelled_choice_starts_nothing(self):
        self.install_server()
        server = self.serve_document("127.0.0.1:5500\r\n[Tecnicos]\r\nAna=5901\r\nLuis=5902\r\n")
        self.run_launcher()
        dialog = self.wait_window("Selecccione un técnico")
        geometry = xdotool("getwindowgeometry", "--shell", dialog, env=self.env).stdout
        size = dict(line.split("=") for line in geometry.split())
        # "Cancelar" is the right-hand button of the bottom row.
        xdotool("windowfocus", "--sync", dialog, env=self.env)
        xdotool("mousemove", "--window", dialog, str(int(int(size["WIDTH"]) * 0.7)),
                str(int(size["HEIGHT"]) - 18), "click", "1", env=self.env)
        self.answer_box("Dizovararizozo")
        self.assertEqual(len(server.requests), 1)
        self.assert_nothing_started()

    def test_document_not_found(self):
        self.install_server()
        server = self.serve({})
        self.write_settings(server.url())
        self.run_launcher()
        self.answer_box("Dizovararizozo")
        self.assertEqual([path for path, _ in server.requests], [DOCUMENT_PATH])
        self.assert_nothing_started()

    def test_connection_refused(self):
        self.install_server()
        # Bound but not listening: the port stays ours and refuses.
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        self.closers.append(closed.close)
        self.write_settings("http://127.0.0.1:%d%s" % (closed.getsockname()[1], DOCUMENT_PATH))
        self.run_launcher()
        self.answer_box("Dizovararizozo")
        self.assert_nothing_started()

    def test_server_that_never_answers_is_given_up(self):
        # The launcher's own 30-second bound: no setting shortens it.
        self.install_server()
        server = self.serve(silent=True)
        self.write_settings(server.url())
        self.run_launcher()
        self.answer_box("Dizovararizozo", timeout=90)
        self.assertEqual(server.connections(), 1)
        self.assert_nothing_started()

    def use_proxy(self, port):
        """The installer's address is fixed: it is reached through a proxy
        on this machine, as a user behind one would."""
        self.env.update(http_proxy="http://127.0.0.1:%d" % port, no_proxy="127.0.0.1")

    def test_missing_server_program(self):
        server = self.serve_document("127.0.0.1:5500\r\n")
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        self.closers.append(closed.close)
        self.use_proxy(closed.getsockname()[1])
        self.run_launcher()
        self.answer_box("Dizovararizozo")
        self.assertEqual(server.requests, [])
        self.assert_nothing_started()
        self.assertFalse(os.path.exists(os.path.join(self.app, "actdizovararizozo.exe")))

    def test_missing_server_is_downloaded_installed_and_connects(self):
        listener = self.listen()
        server = self.serve({DOCUMENT_PATH: (200, b"127.0.0.1:%d\r\n" % listener.port),
                             INSTALLER_URL: (200, installer_script(), "slow")})
        self.write_settings(server.url())
        self.use_proxy(server.port)
        self.run_launcher()
        self.wait_window("Descargar fichero")
        self.answer_box("Información", timeout=60)
        self.assertEqual(self.logged_messages(), "", "the success box is the plain one and leaves no log")
        self.assertEqual([path for path, _ in server.requests], [INSTALLER_URL, DOCUMENT_PATH])
        with open(os.path.join(self.app, "WinVnc4.exe"), "rb") as installed:
            with open(os.path.join(SOURCE, "tools", "vnc", "WinVnc4.exe"), "rb") as adapter:
                self.assertEqual(installed.read(), adapter.read())
        banner = listener.wait_for_banner(20)
        self.assertIsNotNone(banner, "no connection reached the support centre")
        self.assertRegex(banner, rb"^RFB 003\.00\d\n$")

    def test_cancelled_download_ends_not_installed_with_no_file_left(self):
        server = self.serve({DOCUMENT_PATH: (200, b"127.0.0.1:5500\r\n"),
                             INSTALLER_URL: (200, b"x" * 2000000, "stall")})
        self.write_settings(server.url())
        self.use_proxy(server.port)
        self.run_launcher()
        dialog = self.wait_window("Descargar fichero")
        # Wait for the first figures, then press "Cancelar" (90 x 22 at
        # 132, 7 in the 35-pixel button row at the bottom of 349 x 144).
        time.sleep(1)
        xdotool("windowfocus", "--sync", dialog, env=self.env)
        xdotool("mousemove", "--window", dialog, "177", "127", "click", "1", env=self.env)
        self.answer_box("Dizovararizozo")
        self.assertEqual([path for path, _ in server.requests], [INSTALLER_URL])
        self.assertFalse(os.path.exists(os.path.join(self.app, "actdizovararizozo.exe")))
        self.assertFalse(os.path.exists(os.path.join(self.app, "WinVnc4.exe")))
        self.assert_nothing_started()


if __name__ == "__main__":
    LAUNCHER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
