# SPDX-License-Identifier: Apache-2.0
# An ordinary GTK 3 text field in a window titled argv[1]: the control that
# shows an input method composing. Return prints the field's text on one
# line and ends the program.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    window = Gtk.Window(title=sys.argv[1])
    entry = Gtk.Entry()

    def done(field):
        sys.stdout.write(field.get_text() + "\n")
        sys.stdout.flush()
        Gtk.main_quit()

    entry.connect("activate", done)
    window.connect("destroy", Gtk.main_quit)
    window.add(entry)
    window.show_all()
    Gtk.main()


main()
