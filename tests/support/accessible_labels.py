# SPDX-License-Identifier: Apache-2.0
"""Prints, one per line, the texts of the labels in the window titled TITLE of
process PID, as the accessibility bus named by AT_SPI_BUS_ADDRESS shows them.
Waits up to TIMEOUT_MS for the window to appear there; exits 1 if it does not.

usage: accessible_labels.py PID TITLE TIMEOUT_MS
"""
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there
from accessible_window import Atspi, print_when_found  # noqa: E402


def labels_of(node, found):
    if node is None:
        return
    if node.get_role() == Atspi.Role.LABEL:
        found.append(node.get_name() or "")
    for i in range(node.get_child_count()):
        labels_of(node.get_child_at_index(i), found)


def window_labels(window):
    found = []
    labels_of(window, found)
    return found


if __name__ == "__main__":
    sys.exit(print_when_found(window_labels))
