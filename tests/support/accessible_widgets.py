# SPDX-License-Identifier: Apache-2.0
"""Prints, one per line, the labels, buttons and text fields in the window
titled TITLE of process PID (its first window when TITLE is empty: GTK names
a message box after its kind, not its title), as the accessibility bus named by
AT_SPI_BUS_ADDRESS shows them, in tree order: the window itself first, then
each widget as ROLE<TAB>NAME, where a text field's line also has its text
direction (ltr or rtl) as a third field. Waits up to TIMEOUT_MS for the
window to appear there; exits 1 if it does not.

usage: accessible_widgets.py PID TITLE TIMEOUT_MS
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

SHOWN = {
    Atspi.Role.LABEL: "label",
    Atspi.Role.PUSH_BUTTON: "button",
    Atspi.Role.PASSWORD_TEXT: "password",
    Atspi.Role.TEXT: "text",
    Atspi.Role.ENTRY: "text",
}


def direction(node):
    """GTK reports a field's direction among the text's default attributes."""
    if "Text" not in node.get_interfaces():
        return ""
    return Atspi.Text.get_default_attributes(node).get("direction", "")


def widgets_of(node, found):
    if node is None:
        return
    role = SHOWN.get(node.get_role())
    if role is not None:
        line = role + "\t" + (node.get_name() or "")
        if role in ("password", "text"):
            line += "\t" + direction(node)
        found.append(line)
    for i in range(node.get_child_count()):
        widgets_of(node.get_child_at_index(i), found)


def window_widgets(pid, title):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and title in ("", window.get_name()):
                found = ["window\t" + (window.get_name() or "")]
                widgets_of(window, found)
                if len(found) > 1:
                    return found
    return None


def main():
    pid, title, timeout_ms = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    deadline = time.monotonic() + timeout_ms / 1000.0
    while True:
        try:
            found = window_widgets(pid, title)
        except gi.repository.GLib.Error:
            found = None
        if found is not None:
            sys.stdout.write("".join(line + "\n" for line in found))
            return 0
        if time.monotonic() >= deadline:
            return 1
        time.sleep(0.02)


if __name__ == "__main__":
    sys.exit(main())
