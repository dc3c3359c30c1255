"""An Xvfb of one's own for tests and benchmarks, on a free display number.

Numbers are tried from a random point above 100, away from the displays
people and other test runs usually take; one whose lock file or socket
exists is skipped, and a server that fails to start moves on to the next.
The server never resets: a reset when the last client leaves refuses the
clients that connect meanwhile.
"""

import os
import random
import subprocess


def start_xvfb(size="1024x768x24"):
    """Returns (process, ":N") once the server accepts connections."""
    first = random.randrange(100, 900)
    for number in range(first, first + 100):
        if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        read_end, write_end = os.pipe()
        process = subprocess.Popen(["Xvfb", ":%d" % number, "-displayfd", str(write_end), "-screen", "0", size,
                                    "-noreset", "-nolisten", "tcp"], pass_fds=[write_end],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # -displayfd is written once the server is ready; EOF means it died.
        with os.fdopen(read_end) as pipe:
            ready = pipe.readline().strip()
        if ready:
            return process, ":" + ready
        process.wait()
    raise RuntimeError("no free display for Xvfb")
