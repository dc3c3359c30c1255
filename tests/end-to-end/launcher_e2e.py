#!/usr/bin/env python3
"""The launcher's whole road on one machine: the real binary under its own
Xvfb, the real x11vnc behind the WinVnc4.exe adapter, the parameters
document from a local HTTP server and a listener that must receive the RFB
banner; and the same binary against hostile servers on 127.0.0.1. Dialogs
and boxes are answered with xdotool; a box is found by its title and its
text read by selecting it with the mouse.

Each run's peak memory and wall time are measured with /usr/bin/time and
printed at the end, one line per test.

    launcher_e2e.py LAUNCHER_BINARY [unittest options]
"""

import hashlib
import os
import re
import shutil
import signal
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
INSTALLER = "actdizovararizozo.exe"
NOT_INSTALLED = "El Servicio de Dizovararizozo no está instalado en este sistema."
# Every wait below is for a state; these bounds only keep a failure from
# hanging, and are wide enough for a loaded machine.
WAIT = 60


def running(pid):
    """Whether `pid` runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def stop_server(pid):
    """Ends an x11vnc: it may sit out SIGTERM in the middle of a connection,
    and left alone it would outlive the tests."""
    try:
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 10
        while running(pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        if running(pid):
            os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def xdotool(*args, env):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)


class LauncherRoad(unittest.TestCase):
    measurements = []

    @classmethod
    def setUpClass(cls):
        for tool in ("Xvfb", "x11vnc", "xdotool", "xclip", "/usr/bin/time"):
            if not shutil.which(tool):
                raise RuntimeError("%s is missing: run scripts/install-deps.sh" % tool)
        cls.xvfb, cls.display = start_xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()
        sys.stderr.write("\nPeak memory and wall time of each launcher run:\n")
        for name, peak_kb, seconds in cls.measurements:
            sys.stderr.write("  %-78s %7.1f MB %6.1f s\n" % (name, peak_kb / 1024, seconds))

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
        # A link followed from a box would run xdg-open: this one records it.
        bin_dir = os.path.join(self.work, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "xdg-open"), "w") as out:
            out.write("#!/bin/sh\necho \"$@\" >> '%s'\n" % os.path.join(self.work, "opened.log"))
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
        self.env.update(DISPLAY=self.display, TMPDIR=self.state, XDG_RUNTIME_DIR=self.state,
                        QT_QPA_PLATFORM="xcb", PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        self.launcher = None
        self.runs = 0
        self.closers = []

    def tearDown(self):
        if self.launcher and self.launcher.poll() is None:
            self.launcher.kill()
            self.launcher.wait()
        for pid in self.server_pids():
            stop_server(pid)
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
        return self.serve_document_bytes(text.encode())

    def serve_document_bytes(self, body):
        server = self.serve({DOCUMENT_PATH: (200, body)})
        self.write_settings(server.url())
        return server

    # -- observation helpers ----------------------------------------------

    def run_launcher(self, label=None):
        """Starts the launcher under /usr/bin/time, which records its peak
        memory and wall time when it ends (see measure); `label` names the
        run in the summary."""
        self.runs += 1
        self.run_label = label
        self.stats = os.path.join(self.work, "time-%d.txt" % self.runs)
        with open(os.path.join(self.work, "stderr.txt"), "wb") as errors:
            self.launcher = subprocess.Popen(["/usr/bin/time", "-f", "%M %e", "-o", self.stats,
                                              os.path.join(self.app, "Dizovararizozo")], cwd=self.app,
                                             env=self.env, stdout=subprocess.DEVNULL, stderr=errors)

    def measure(self):
        """(peak memory in KB, wall seconds) of the run that has ended; kept
        for the summary."""
        self.launcher.wait(timeout=WAIT)
        with open(self.stats) as stats:
            # After "Command terminated by signal N" and the like.
            peak_kb, seconds = [line for line in stats.read().splitlines() if line][-1].split()
        name = self.id().rsplit(".", 1)[-1].replace("test_", "", 1)
        if self.run_label:
            name += ": " + self.run_label
        self.measurements.append((name, int(peak_kb), float(seconds)))
        return int(peak_kb), float(seconds)

    def launcher_pid(self):
        """The launcher itself, the one child of /usr/bin/time."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            with open("/proc/%d/task/%d/children" % (self.launcher.pid, self.launcher.pid)) as children:
                pids = children.read().split()
            if pids:
                return int(pids[0])
            time.sleep(0.05)
        self.fail("the launcher did not start")

    def wait_partial_download(self):
        """Waits until the launcher holds a file of the app folder open with
        data in it: the installer arriving, which has no name yet."""
        pid = self.launcher_pid()
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            for fd in os.listdir("/proc/%d/fd" % pid):
                path = "/proc/%d/fd/%s" % (pid, fd)
                try:
                    if os.readlink(path).startswith(self.app + "/") and os.stat(path).st_size > 0:
                        return os.readlink(path)
                except OSError:
                    pass
            time.sleep(0.05)
        self.fail("no download under way after %d s" % WAIT)

    def launcher_errors(self):
        with open(os.path.join(self.work, "stderr.txt"), errors="replace") as errors:
            return errors.read()

    def wait_window(self, title, timeout=WAIT, forbidden=None):
        """The window called `title` once it shows; fails if the launcher ends
        first or the window called `forbidden` shows meanwhile."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title), env=self.env)
            if found.returncode == 0 and found.stdout.split():
                return found.stdout.split()[0]
            if forbidden:
                self.assertFalse(xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(forbidden),
                                         env=self.env).stdout.split(), "window %r showed" % forbidden)
            if self.launcher.poll() is not None:
                self.fail("launcher ended (%d) without window %r: %s"
                          % (self.launcher.returncode, title, self.launcher_errors()))
            time.sleep(0.1)
        self.fail("no window %r within %d s" % (title, timeout))

    def answer_box(self, title, timeout=WAIT, forbidden=None):
        """Waits for the box called `title` (the information box is called
        "Información", the error box carries the program's title), reads its
        text, presses Enter and waits for the launcher to end. Returns the
        text."""
        window = self.wait_window(title, timeout, forbidden)
        xdotool("windowfocus", "--sync", window, env=self.env)
        text = self.box_text(window)
        xdotool("key", "Return", env=self.env)
        self.assertEqual(self.launcher.wait(timeout=WAIT), 0, self.launcher_errors())
        self.measure()
        return text

    def box_text(self, box):
        """The text of message box `box`, its line breaks as LF. The text is
        selectable by mouse: a drag from a point of the text to beyond its
        start, then one from the same point to beyond its end, put its two
        parts in the primary selection in turn."""
        size = dict(line.split("=") for line in
                    xdotool("getwindowgeometry", "--shell", box, env=self.env).stdout.split())
        left, top, width, height = (int(size[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
        unset = "\u2400 sin seleccionar"
        parts = []
        for end in ((max(0, left - 40), max(0, top - 40)), (left + width - 2, top + height - 60)):
            # xclip holds the selection (in the background) until a drag
            # gives it to the launcher.
            subprocess.run(["xclip", "-selection", "primary", "-i"], input=unset.encode(), env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            deadline = time.monotonic() + WAIT
            while True:
                # A click first: a press on selected text would drag it
                # instead. The pause keeps click and press from making a
                # double click (400 ms); a slower machine only lengthens it.
                # Repeated until it takes: a box just mapped may miss it.
                xdotool("mousemove", str(left + width // 2), str(top + 16), "click", "1", "sleep", "0.6",
                        "mousedown", "1", "mousemove", *map(str, end), "mouseup", "1", env=self.env)
                selected = subprocess.run(["xclip", "-selection", "primary", "-o", "-t", "UTF8_STRING"],
                                          env=self.env, capture_output=True).stdout.decode("utf-8", "replace")
                if selected != unset:
                    break
                if time.monotonic() > deadline:
                    self.fail("nothing of the box could be selected")
            parts.append(selected)
        return "".join(parts)

    def opened_links(self):
        try:
            with open(os.path.join(self.work, "opened.log")) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def choose_technician(self, row):
        """Double-clicks `row` of the technician dialog once it shows."""
        dialog = self.wait_window("Selecccione un técnico")
        xdotool("windowfocus", "--sync", dialog, env=self.env)
        # Rows are 16 pixels high under a 16-pixel caption, inside a 5-pixel
        # border: the first row's middle is 29 pixels down.
        xdotool("mousemove", "--window", dialog, "40", str(29 + 16 * row), env=self.env)
        xdotool("click", "--repeat", "2", "--delay", "100", "1", env=self.env)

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
                    if pid and running(pid):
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
        self.choose_technician(1)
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
        self.assertEqual(self.answer_box("Dizovararizozo"),
                         'No se ha podido descargar "%s". Conexión rechazada por el servidor.\n\n%s'
                         % (INSTALLER, NOT_INSTALLED))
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
        # Once data has arrived, press "Cancelar" (90 x 22 at 132, 7 in the
        # 35-pixel button row at the bottom of 349 x 144).
        self.wait_partial_download()
        xdotool("windowfocus", "--sync", dialog, env=self.env)
        xdotool("mousemove", "--window", dialog, "177", "127", "click", "1", env=self.env)
        self.assertEqual(self.answer_box("Dizovararizozo"),
                         'No se ha podido descargar "%s". Cancelado por el usuario.\n\n%s' % (INSTALLER, NOT_INSTALLED))
        self.assertEqual([path for path, _ in server.requests], [INSTALLER_URL])
        self.assertFalse(os.path.exists(os.path.join(self.app, "actdizovararizozo.exe")))
        self.assertFalse(os.path.exists(os.path.join(self.app, "WinVnc4.exe")))
        self.assert_nothing_started()

    # -- against hostile servers ------------------------------------------

    def assert_no_installer_left(self):
        """Nothing of the installer in the launcher's folder, under its name
        or any other."""
        self.assertEqual(sorted(os.listdir(self.app)), ["Dizovararizozo", "Dizovararizozo.INI"])

    def test_download_killed_midway_leaves_nothing_that_the_next_start_runs(self):
        # The installer would leave a mark if it ran, even cut short.
        installer = b"#!/bin/sh\ntouch '%s'\n" % os.path.join(self.work, "ran").encode() + b"#" * 2000000
        server = self.serve({DOCUMENT_PATH: (200, b"127.0.0.1:5500\r\n"), INSTALLER_URL: (200, installer, "stall")})
        self.write_settings(server.url())
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        self.closers.append(closed.close)
        for kill in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(kill.name):
                self.use_proxy(server.port)
                self.run_launcher(kill.name)
                held = self.wait_partial_download()
                self.assertNotEqual(os.path.basename(held), INSTALLER, "the arriving installer has its final name")
                os.kill(self.launcher_pid(), kill)
                self.launcher.wait(timeout=WAIT)
                self.measure()
                self.assert_no_installer_left()
                # The next start finds no installer: it asks for it again
                # (refused now) and runs nothing.
                self.use_proxy(closed.getsockname()[1])
                self.run_launcher("next start after " + kill.name)
                self.assertEqual(self.answer_box("Dizovararizozo"),
                                 'No se ha podido descargar "%s". Conexión rechazada por el servidor.\n\n%s'
                                 % (INSTALLER, NOT_INSTALLED))
                self.assertFalse(os.path.exists(os.path.join(self.work, "ran")))
                self.assert_no_installer_left()
                self.assert_nothing_started()

    def test_installer_stalled_or_cut_says_the_download_failed(self):
        installer = installer_script()
        for delivery, reason in (("cut", "La conexión se ha cerrado antes de recibir todos los datos."),
                                 # The 30-second bound on a silent server.
                                 ("stall", "Tiempo de espera agotado: el servidor no responde.")):
            with self.subTest(delivery):
                server = self.serve({DOCUMENT_PATH: (200, b"127.0.0.1:5500\r\n"),
                                     INSTALLER_URL: (200, installer, delivery)})
                self.write_settings(server.url())
                self.use_proxy(server.port)
                self.run_launcher(delivery)
                self.assertEqual(self.answer_box("Dizovararizozo", timeout=90),
                                 'No se ha podido descargar "%s". %s\n\n%s' % (INSTALLER, reason, NOT_INSTALLED))
                self.assert_no_installer_left()
                self.assert_nothing_started()

    def test_installer_with_another_hash_is_discarded_and_never_runs(self):
        installer = installer_script()
        server = self.serve({DOCUMENT_PATH: (200, b"127.0.0.1:5500\r\n"), INSTALLER_URL: (200, installer)})
        with open(os.path.join(self.app, "Dizovararizozo.INI"), "w") as out:
            out.write("[Rutas]\r\nWebVelkaro=%s\r\nHashInstalador=%s\r\n"
                      % (server.url(), hashlib.sha256(installer + b"\n").hexdigest()))
        self.use_proxy(server.port)
        self.run_launcher()
        self.assertEqual(self.answer_box("Dizovararizozo"),
                         'El fichero "%s" descargado no es el esperado (su SHA-256 no coincide) y se ha descartado.'
                         '\n\n%s' % (INSTALLER, NOT_INSTALLED))
        self.assertEqual([path for path, _ in server.requests], [INSTALLER_URL])
        self.assert_no_installer_left()
        self.assert_nothing_started()

    def test_markup_from_the_server_is_shown_as_text_and_no_link_is_followed(self):
        self.install_server()
        # Short enough to be shown whole.
        markup = "<h1 style='color:red'><a href='http://estafa.example/'>SU EQUIPO ESTÁ BLOQUEADO</a></h1>"
        for where, document, shown in (
                ("the status line", {DOCUMENT_PATH: ((403, markup), b"")},
                 "El servidor ha respondido con el código 403."),
                ("the address", {DOCUMENT_PATH: (200, markup.encode() + b"\r\n")},
                 'Ha ocurrido un error al iniciar el Servicio de Dizovararizozo.\n\n'
                 'La dirección del centro de soporte "%s" no es válida.' % markup)):
            with self.subTest(where):
                server = self.serve(document)
                self.write_settings(server.url())
                self.run_launcher(where)
                box = self.wait_window("Dizovararizozo")
                # Click all over the text, where a link would be (the button
                # row is at the bottom).
                size = dict(line.split("=") for line in
                            xdotool("getwindowgeometry", "--shell", box, env=self.env).stdout.split())
                width, height = int(size["WIDTH"]), int(size["HEIGHT"])
                for x in range(width // 8, width, width // 8):
                    for y in range(height // 10, height * 6 // 10, max(1, height // 10)):
                        xdotool("mousemove", "--window", box, str(x), str(y), "click", "1", env=self.env)
                text = self.answer_box("Dizovararizozo")
                self.assertEqual(self.opened_links(), [])
                self.assertTrue(text.endswith(shown), text)
                self.assert_nothing_started()

    def test_document_of_100_mb_is_refused_within_little_memory(self):
        self.install_server()
        body = b"127.0.0.1:5500\r\n" + b"\n" * (100 * 1024 * 1024)
        for delivery in (None, "unannounced"):
            with self.subTest(delivery or "announced"):
                server = self.serve({DOCUMENT_PATH: (200, body, delivery)})
                self.write_settings(server.url())
                self.run_launcher(delivery or "announced")
                self.assertTrue(self.answer_box("Dizovararizozo").endswith(
                    '".\n\nLa respuesta del servidor supera el tamaño máximo de 64 KB.'))
                peak_kb, _ = self.measurements[-1][1:]
                self.assertLess(peak_kb, 100 * 1024)
                self.assert_nothing_started()

    def test_trickling_server_is_given_up_at_the_deadline_with_the_note_on_screen(self):
        self.install_server()
        # Two bytes a second keep the 30-second idle bound away for ever.
        server = self.serve({DOCUMENT_PATH: (200, b"127.0.0.1:5500\r\n" + b"\n" * 1000, "trickle")})
        self.write_settings(server.url())
        started = time.monotonic()
        self.run_launcher()
        self.wait_window("Recibiendo parámetros de conexión de Velkaro...")
        text = self.answer_box("Dizovararizozo", timeout=120)
        self.assertTrue(text.endswith('".\n\nTiempo de espera agotado: el servidor no responde.'), text)
        # The 60-second deadline, not the trickle's 500 seconds.
        self.assertLess(time.monotonic() - started, 120)
        self.assert_nothing_started()

    def test_each_kind_of_bad_address_starts_nothing(self):
        self.install_server()
        refused = "Ha ocurrido un error al iniciar el Servicio de Dizovararizozo.\n\n" \
                  'La dirección del centro de soporte "%s" no es válida.'
        for name, first_line, shown in (
                ("second colon", b"127.0.0.1:5500:extra", "127.0.0.1:5500:extra"),
                ("not UTF-8", b"soporte\xff\xfe.es:5500", "soporte\u00ff\u00fe.es:5500"),
                ("10 000 characters", b"a" * 10000 + b":5500", "a" * 100 + "\u2026"),
                ("invisible characters", "127.0.0.1\u200b:5\u202e500".encode(), "127.0.0.1\\u{200B}:5\\u{202E}500"),
                ("a control character", b"127.0.0.1:5500\x1b[2J", "127.0.0.1:5500\\u{001B}[2J"),
                ("port 65536", b"127.0.0.1:65536", "127.0.0.1:65536"),
                ("port 2147483647", b"127.0.0.1:2147483647", "127.0.0.1:2147483647"),
                ("an option", b"-rfbauth /tmp/x", "-rfbauth /tmp/x"),
                ("IPv6 without brackets", b"::1", "::1")):
            with self.subTest(name):
                self.serve_document_bytes(first_line + b"\r\n")
                self.run_launcher(name)
                self.assertEqual(self.answer_box("Dizovararizozo"), refused % shown)
                self.assert_nothing_started()

    def test_technicians_beyond_the_last_port_are_not_offered(self):
        self.install_server()
        listener = self.listen()
        self.serve_document("127.0.0.1:%d\r\n[Tecnicos]\r\nAna=65536\r\nLuis=2147483647\r\n" % listener.port)
        self.run_launcher()
        self.answer_box("Información", forbidden="Selecccione un técnico")
        self.assertEqual(self.calls(), ["[-noconsole]", "[-connect][127.0.0.1:%d]" % listener.port])
        self.assertRegex(listener.wait_for_banner(WAIT) or b"", rb"^RFB 003\.00\d\n$")

    def test_technician_of_an_ipv6_support_centre_gets_the_connection(self):
        self.install_server()
        technician = PlainListener(0, host="::1")
        self.closers.append(technician.close)
        self.serve_document("[::1]:5500\r\n[Tecnicos]\r\nAna=%d\r\n" % technician.port)
        self.run_launcher()
        self.choose_technician(0)
        self.answer_box("Información")
        self.assertEqual(self.calls(), ["[-noconsole]", "[-connect][[::1]:%d]" % technician.port])
        self.assertRegex(technician.wait_for_banner(WAIT) or b"", rb"^RFB 003\.00\d\n$")

    def test_the_adapter_refuses_what_the_launcher_refuses(self):
        adapter = os.path.join(SOURCE, "tools", "vnc", "WinVnc4.exe")
        # Without a running server a good address gets as far as that check.
        for address in ("soporte.velkaro.es", "127.0.0.1:5500", "[::1]:5500", "[::ffff:192.0.2.1]",
                        "a" * 63 + ".es:65535"):
            result = subprocess.run([adapter, "-connect", address], env=self.env, capture_output=True, text=True)
            self.assertIn("the server is not running", result.stderr, address)
        for address in ("", "host:5500:extra", "h:0", "h:65536", "h:2147483647", "-rfbauth", "h-:1", "a..b",
                        "ho st", "h\n", "h:1\r", "soporte\u00e9.es", "ho\u200bst", "256.1.1.1", "01.2.3.4", "999",
                        "[::1]:", "[:5901", "[::1", "::1", "[fe80::1%eth0]", "[1.2.3.4]", "[1::2::3]",
                        "[1:2:3:4:5:6:7:8:9]", "a" * 64 + ".es", "a" * 254, "a" * 10000):
            result = subprocess.run([adapter, "-connect", address], env=self.env, capture_output=True, text=True)
            self.assertEqual(result.returncode, 1, address)
            self.assertIn("invalid address", result.stderr, address)


if __name__ == "__main__":
    LAUNCHER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
