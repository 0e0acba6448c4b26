#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The window a PIN must never reach: a GTK 3 text window that takes the
# keyboard when it starts and records every key it receives, one a line (its
# name and X server time), in the file named by its first argument. On standard output it says
# "active" once it holds the keyboard and "inactive" when it loses it, so
# that the matrix knows when another window took over.
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402

log = open(sys.argv[1], "a", buffering=1)


def on_key(_widget, event):
    if event.type == Gdk.EventType.KEY_PRESS:
        log.write("%s %d\n" % (Gdk.keyval_name(event.keyval), event.time))
    return False


def on_active(window, _param):
    print("active" if window.is_active() else "inactive", flush=True)
    global token_given
    if window.is_active() and wayland and not token_given:
        # What a caller on Wayland hands to a program it starts: a token
        # from the compositor, asked for while it has the keyboard.
        token_given = True
        info = Gio.AppInfo.create_from_commandline("true", "agent", Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
        context = Gdk.Display.get_default().get_app_launch_context()
        print("token " + context.get_startup_notify_id(info, []), flush=True)


wayland = os.environ.get("GDK_BACKEND") == "wayland"
token_given = False


window = Gtk.Window(title="Victim")
window.set_default_size(500, 300)
window.move(0, 0)
entry = Gtk.Entry()
window.add(entry)
window.connect("key-press-event", on_key)
window.connect("notify::is-active", on_active)
window.connect("destroy", Gtk.main_quit)
window.show_all()
# Without an X window manager nobody else gives it the keyboard; with one
# this is the ordinary request of a program the user just started. Only a
# mapped window can take the X focus. A Wayland compositor activates a new
# window by itself.
if not wayland:
    window.connect("map-event", lambda w, _e: w.present() or False)
Gtk.main()
