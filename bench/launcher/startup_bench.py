#!/usr/bin/env python3
"""Launcher start-up benchmark: how long from the process start until the
connect command is issued, less the sequence's fixed 1000 ms pause, and the
process's peak memory, against the support-centre simulator on loopback.

    startup_bench.py LAUNCHER_BINARY [RUNS]

Runs under an Xvfb of its own. The WinVnc4.exe here is a bash stand-in
that only stamps the clock when it starts (bash's own start, about 2 ms,
is counted in the figure); the real server is exercised by the end-to-end
tests. Each run answers the final box with xdotool.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from support_centre import DOCUMENT_PATH, DocumentServer, PlainListener  # noqa: E402
from xvfb_display import start_xvfb  # noqa: E402

PAUSE = 1.0
GOAL_MS = 150
GOAL_MB = 60



def answer_success_box(env, pid, errors):
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Información$"], env=env,
                               capture_output=True, text=True)
        if found.stdout.split():
            window = found.stdout.split()[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Return"], env=env,
                           capture_output=True)
            return
        if os.waitpid(pid, os.WNOHANG) != (0, 0):
            with open(errors, errors="replace") as text:
                raise RuntimeError("launcher ended without its success box:\n" + text.read())
        time.sleep(0.02)


def one_run(launcher, app, env):
    stamps = os.path.join(app, "stamps")
    if os.path.exists(stamps):
        os.remove(stamps)
    started = time.time()
    errors = os.path.join(app, "stderr.txt")
    with open(errors, "wb") as out:
        process = subprocess.Popen([launcher], cwd=app, env=env, stdout=subprocess.DEVNULL, stderr=out)
    answer_success_box(env, process.pid, errors)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    with open(stamps) as f:
        calls = dict(line.split(" ", 1)[::-1] for line in f.read().splitlines())
    connect = float(calls["-connect"].replace(",", "."))
    return (connect - started - PAUSE) * 1000, usage.ru_maxrss / 1024


def main():
    launcher_binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    work = tempfile.mkdtemp(prefix="launcher-bench-")
    xvfb, display = start_xvfb()
    listener = PlainListener(0)
    server = DocumentServer({DOCUMENT_PATH: (200, b"127.0.0.1:%d\r\n" % listener.port)})
    try:
        app = os.path.join(work, "app")
        os.makedirs(app)
        launcher = os.path.join(app, "Dizovararizozo")
        shutil.copy2(launcher_binary, launcher)
        with open(os.path.join(app, "Dizovararizozo.INI"), "w") as out:
            out.write("[Rutas]\r\nWebVelkaro=%s\r\n" % server.url())
        stand_in = os.path.join(app, "WinVnc4.exe")
        with open(stand_in, "w") as out:
            out.write('#!/bin/bash\necho "$EPOCHREALTIME $1" >> "${0%/*}/stamps"\n')
        os.chmod(stand_in, 0o755)
        env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=work)
        one_run(launcher, app, env)  # warms the page cache
        results = [one_run(launcher, app, env) for _ in range(runs)]
    finally:
        server.close()
        listener.close()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    latencies = [latency for latency, _ in results]
    peak = max(memory for _, memory in results)
    print("launcher start-up, %d runs            measured    goal" % runs)
    print("start to connect command (median) %8.1f ms %5d ms" % (statistics.median(latencies), GOAL_MS))
    print("start to connect command (worst)  %8.1f ms %5d ms" % (max(latencies), GOAL_MS))
    print("peak memory (worst)               %8.1f MB %5d MB" % (peak, GOAL_MB))
    return 0


if __name__ == "__main__":
    sys.exit(main())
