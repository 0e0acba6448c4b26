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

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there
from accessible_window import Atspi, print_when_found  # noqa: E402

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


def window_widgets(window):
    found = ["window\t" + (window.get_name() or "")]
    widgets_of(window, found)
    return found if len(found) > 1 else None


if __name__ == "__main__":
    sys.exit(print_when_found(window_widgets))
