# SPDX-License-Identifier: Apache-2.0
"""Looks at, or acts on, the window titled TITLE of process PID over the
accessibility bus named by AT_SPI_BUS_ADDRESS, as any program on the user's
bus could. Waits up to TIMEOUT_MS for the window; exits 1 if it never shows.

usage: accessible_probe.py PID TITLE TIMEOUT_MS ACTION
  tree  one line per accessible, depth first: the depth, then role, name,
        description and the states focusable/focused, separated by tabs
  copy  EditableText.CopyText over the whole of the first password field
  cut   EditableText.CutText over the whole of the first password field
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def find_window(pid, title):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and window.get_name() == title and window.get_child_count() > 0:
                return window
    return None


def walk(node, depth=0):
    if node is None:
        return
    yield depth, node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def describe(depth, node):
    states = node.get_state_set()
    flags = [name for name, state in (("focusable", Atspi.StateType.FOCUSABLE),
                                      ("focused", Atspi.StateType.FOCUSED))
             if states.contains(state)]
    return "\t".join([str(depth), node.get_role_name(), node.get_name() or "",
                      node.get_description() or "", ",".join(flags)])


def password_field(window):
    for _, node in walk(window):
        if node.get_role() == Atspi.Role.PASSWORD_TEXT:
            return node
    return None


def main():
    pid, title, timeout_ms, action = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
    deadline = time.monotonic() + timeout_ms / 1000.0
    window = None
    while window is None:
        try:
            window = find_window(pid, title)
        except GLib.Error:
            window = None
        if window is None:
            if time.monotonic() >= deadline:
                return 1
            time.sleep(0.02)

    if action == "tree":
        sys.stdout.write("".join(describe(d, n) + "\n" for d, n in walk(window)))
        return 0
    field = password_field(window)
    if field is None:
        return 1
    end = field.get_character_count()
    if action == "copy":
        field.copy_text(0, end)
    elif action == "cut":
        field.cut_text(0, end)
    else:
        return 2
    print(end)
    return 0


if __name__ == "__main__":
    sys.exit(main())
