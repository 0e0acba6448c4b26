# SPDX-License-Identifier: Apache-2.0
"""Prints, one per line, the texts of the labels in the window titled TITLE of
process PID, as the accessibility bus named by AT_SPI_BUS_ADDRESS shows them.
Waits up to TIMEOUT_MS for the window to appear there; exits 1 if it does not.

usage: accessible_labels.py PID TITLE TIMEOUT_MS
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def labels_of(node, found):
    if node is None:
        return
    if node.get_role() == Atspi.Role.LABEL:
        found.append(node.get_name() or "")
    for i in range(node.get_child_count()):
        labels_of(node.get_child_at_index(i), found)


def window_labels(pid, title):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and window.get_name() == title:
                found = []
                labels_of(window, found)
                if found:
                    return found
    return None


def main():
    pid, title, timeout_ms = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    deadline = time.monotonic() + timeout_ms / 1000.0
    while True:
        try:
            found = window_labels(pid, title)
        except gi.repository.GLib.Error:
            found = None
        if found is not None:
            sys.stdout.write("".join(text + "\n" for text in found))
            return 0
        if time.monotonic() >= deadline:
            return 1
        time.sleep(0.02)


if __name__ == "__main__":
    sys.exit(main())
