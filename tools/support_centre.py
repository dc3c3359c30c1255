#!/usr/bin/env python3
"""Support-centre simulator for one machine.

Serves the connection-parameters document over HTTP on 127.0.0.1 and listens
for the desktop that the launcher's VNC server sends: with TigerVNC's
listening viewer when it is installed, otherwise with a plain listener that
reports each connection and the RFB banner it opens with. The same server is
a proxy for the service installer's fixed address: with http_proxy pointing
at it, a launcher without WinVnc4.exe downloads an installer that puts the
Linux adapter in its folder.

    support_centre.py [--listen PORT] [--technician NAME=PORT ...]
                      [--viewer auto|tigervnc|plain] [--http-port PORT]
                      [--url-file FILE]

The document's first line is 127.0.0.1:PORT; each technician adds a line to
a [Tecnicos] section and gets a listener of its own. The document's URL is
printed (and written to --url-file) once everything listens. Runs until
interrupted. The classes serve the end-to-end tests and the benchmark too.
"""

import argparse
import http.server
import shutil
import signal
import os
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

DOCUMENT_PATH = "/dizovararizozo/ip4.dat"
INSTALLER_URL = "http://www.velkaro.es/726154/actdizovararizozo.exe"
ADAPTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vnc", "WinVnc4.exe")


def installer_script():
    """The service installer for Linux: run as "actdizovararizozo.exe -auto
    <shared folder>\\Vnc" in the launcher's folder, it writes the WinVnc4.exe
    adapter there."""
    with open(ADAPTER, "rb") as adapter:
        body = adapter.read()
    return (b"#!/bin/sh\n"
            b"# Installs the Dizovararizozo service (the WinVnc4.exe adapter for Linux)\n"
            b"# in the current folder: actdizovararizozo.exe -auto <shared folder>\\Vnc\n"
            b"set -e\n"
            b"if [ \"$#\" -ne 2 ] || [ \"$1\" != -auto ]; then\n"
            b"    echo 'uso: actdizovararizozo.exe -auto <carpeta compartida>\\Vnc' >&2\n"
            b"    exit 2\n"
            b"fi\n"
            b"cat > WinVnc4.exe.new <<'END_OF_ADAPTER'\n" + body +
            b"END_OF_ADAPTER\n"
            b"chmod 755 WinVnc4.exe.new\n"
            b"mv WinVnc4.exe.new WinVnc4.exe\n")


def close_listening(listening):
    # Shut down first: a bare close leaves a thread's blocked accept listening.
    try:
        listening.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    listening.close()


class DocumentServer:
    """HTTP/1.1 on 127.0.0.1: `routes` maps a path, or a whole URL asked of
    it as a proxy, to (status, body bytes) or (status, body bytes, delivery);
    a status is a number or (number, reason phrase); other paths are 404.
    Deliveries, most of them a hostile server's: "slow" sends the body in 20
    pieces over two seconds; "stall" sends half of it and holds the
    connection until the client closes it; "cut" sends half and closes;
    "trickle" sends one byte every half second; "unannounced" sends no
    Content-Length and closes after the body. With `silent`, connections are
    accepted and never answered. Request paths and headers are kept in
    `requests`."""

    def __init__(self, routes=None, silent=False, port=0):
        self.routes = routes or {}
        self.requests = []
        self._silent = silent
        self._held = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                owner.requests.append((self.path, dict(self.headers)))
                status, body, delivery = (owner.route(self.path) + (None,))[:3]
                try:
                    self.deliver(status, body, delivery)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the client has gone, as it may

            def deliver(self, status, body, delivery):
                code, reason = status if isinstance(status, tuple) else (status, None)
                self.send_response(code, reason)
                self.send_header("Content-Type", "text/plain")
                if delivery != "unannounced":
                    self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                if delivery == "slow":
                    step = max(1, len(body) // 20)
                    for start in range(0, len(body), step):
                        self.wfile.write(body[start:start + step])
                        self.wfile.flush()
                        time.sleep(0.1)
                elif delivery == "stall":
                    self.wfile.write(body[:len(body) // 2])
                    self.wfile.flush()
                    while self.rfile.read(1):
                        pass
                elif delivery == "cut":
                    self.wfile.write(body[:len(body) // 2])
                elif delivery == "trickle":
                    for start in range(len(body)):
                        self.wfile.write(body[start:start + 1])
                        self.wfile.flush()
                        time.sleep(0.5)
                else:
                    self.wfile.write(body)

            def log_message(self, *args):
                pass

        if silent:
            self._socket = socket.create_server(("127.0.0.1", port))
            self.port = self._socket.getsockname()[1]
            self._thread = threading.Thread(target=self._hold, daemon=True)
        else:
            self._http = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
            self.port = self._http.server_address[1]
            self._thread = threading.Thread(target=self._http.serve_forever, daemon=True)
        self._thread.start()

    def _hold(self):
        while True:
            try:
                connection, _ = self._socket.accept()
            except OSError:
                return
            self._held.append(connection)

    def route(self, path):
        if path in self.routes:
            return self.routes[path]
        # Asked as a proxy for one of its own documents.
        parts = urllib.parse.urlsplit(path)
        if parts.netloc in ("127.0.0.1:%d" % self.port, "localhost:%d" % self.port):
            return self.routes.get(parts.path, (404, b"Not found\n"))
        return (404, b"Not found\n")

    def connections(self):
        """Connections held open by a silent server."""
        return len(self._held)

    def url(self, path=DOCUMENT_PATH):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def close(self):
        if self._silent:
            close_listening(self._socket)
            for connection in self._held:
                connection.close()
        else:
            self._http.shutdown()
            self._http.server_close()


class PlainListener:
    """Listens on host:port (127.0.0.1 unless told; port 0 picks one) and
    records, for each connection, the first 12 bytes it sends: a VNC server
    opens with its protocol banner, "RFB 003.00x\\n"."""

    def __init__(self, port=0, report=None, host="127.0.0.1"):
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self._socket = socket.create_server((host, port), family=family)
        self.port = self._socket.getsockname()[1]
        self.banners = []
        self._report = report
        self._connections = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, peer = self._socket.accept()
            except OSError:
                return
            self._connections.append(connection)
            connection.settimeout(10)
            banner = b""
            try:
                while len(banner) < 12:
                    chunk = connection.recv(12 - len(banner))
                    if not chunk:
                        break
                    banner += chunk
            except OSError:
                pass
            self.banners.append(banner)
            if self._report:
                self._report(self.port, peer, banner)

    def wait_for_banner(self, timeout):
        deadline = time.monotonic() + timeout
        while not self.banners and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.banners[0] if self.banners else None

    def close(self):
        close_listening(self._socket)
        for connection in self._connections:
            connection.close()


def document_text(port, technicians):
    lines = ["127.0.0.1:%d" % port]
    if technicians:
        lines.append("[Tecnicos]")
        lines += ["%s=%d" % (name, number) for name, number in technicians]
    return "\r\n".join(lines) + "\r\n"


def report_connection(port, peer, banner):
    print("Escritorio recibido en el puerto %d desde %s:%d: %r" % (port, peer[0], peer[1], banner), flush=True)


def start_viewer(port, kind):
    """A listening viewer on `port`: TigerVNC's when asked for or available."""
    if kind == "tigervnc" or (kind == "auto" and shutil.which("vncviewer")):
        return subprocess.Popen(["vncviewer", "-listen", str(port)])
    return PlainListener(port, report_connection)


def parse_technician(text):
    name, _, number = text.partition("=")
    if not number.isdigit() or int(number) <= 0:
        raise argparse.ArgumentTypeError("technician must be NAME=PORT: %r" % text)
    return name, int(number)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--listen", type=int, default=5500, help="port of the first line (default 5500)")
    parser.add_argument("--technician", type=parse_technician, action="append", default=[])
    parser.add_argument("--viewer", choices=["auto", "tigervnc", "plain"], default="auto")
    parser.add_argument("--http-port", type=int, default=0, help="port of the document server (default: any)")
    parser.add_argument("--url-file")
    args = parser.parse_args()

    ports = [args.listen] + [number for _, number in args.technician]
    viewers = [start_viewer(port, args.viewer) for port in dict.fromkeys(ports)]
    document = document_text(args.listen, args.technician).encode()
    server = DocumentServer({DOCUMENT_PATH: (200, document), INSTALLER_URL: (200, installer_script())},
                            port=args.http_port)
    url = server.url()
    if args.url_file:
        with open(args.url_file + ".new", "w") as out:
            out.write(url + "\n")
        shutil.move(args.url_file + ".new", args.url_file)
    print("Parámetros de conexión en %s" % url, flush=True)
    print("Instalador del servicio con http_proxy=http://127.0.0.1:%d" % server.port, flush=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    processes = [v for v in viewers if isinstance(v, subprocess.Popen)]
    while not stop.wait(0.2):
        # The simulator ends when the user closes every viewer window.
        if processes and all(p.poll() is not None for p in processes):
            break
    for viewer in viewers:
        if isinstance(viewer, subprocess.Popen):
            viewer.terminate()
            viewer.wait()
        else:
            viewer.close()
    server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
