# SPDX-License-Identifier: Apache-2.0
"""What the accessibility helper scripts share: finding a window of a process
on the accessibility bus named by AT_SPI_BUS_ADDRESS, waiting for it, and
printing, one per line, what the script reads from it.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402,F401


def windows_of(pid, title):
    """The windows of process pid named title, or all of them for ""."""
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and title in ("", window.get_name()):
                yield window


def print_when_found(read):
    """Runs a script with the arguments PID TITLE TIMEOUT_MS: prints the lines
    read(window) gives for the first matching window that gives any, waiting
    up to TIMEOUT_MS; the exit status is 1 when none does in that time."""
    pid, title, timeout_ms = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    deadline = time.monotonic() + timeout_ms / 1000.0
    while True:
        try:
            found = next((lines for lines in map(read, windows_of(pid, title)) if lines), None)
        except gi.repository.GLib.Error:
            found = None
        if found is not None:
            sys.stdout.write("".join(line + "\n" for line in found))
            return 0
        if time.monotonic() >= deadline:
            return 1
        time.sleep(0.02)
