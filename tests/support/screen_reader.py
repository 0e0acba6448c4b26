# SPDX-License-Identifier: Apache-2.0
"""Runs the Orca screen reader for a test, on the display and accessibility
bus named by DISPLAY and AT_SPI_BUS_ADDRESS, and writes each thing it says to
SPEECH_FILE as it says it, one line each ("SPEECH OUTPUT: '...'").

Orca's own launcher renames its process "orca" and refuses to start beside
another Orca of the same user (or kills it, with --replace); this one keeps
the name of the Python interpreter and skips that check, so neither a user's screen reader
nor a test beside this one is touched. Speech stays on but no synthesizer is
started: what would be spoken is only written down.

usage: screen_reader.py PREFS_DIR SPEECH_FILE [DEBUG_FILE]
  DEBUG_FILE  Orca's full debug log, to see why it said what it said
"""
import logging
import sys

import gi

# Orca drives GTK 3; with GTK 4's typelibs installed too, an unpinned import
# would load GDK 4 and Orca would fail at start.
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("Atk", "1.0")

from orca import debug, speech  # noqa: E402


def main():
    prefs_dir, speech_file = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        debug.debugLevel = debug.LEVEL_ALL
        debug.debugFile = open(sys.argv[3], "w", buffering=1, encoding="utf-8")
    # Orca's regression-test logger: every utterance passes through it.
    handler = logging.FileHandler(speech_file, encoding="utf-8")
    handler.setFormatter(logging.Formatter("%(message)s"))
    logging.getLogger("speech").addHandler(handler)
    logging.getLogger("speech").setLevel(logging.INFO)
    # No speech server: nothing tries to reach or start a speech daemon.
    speech.init = lambda: None

    from orca import orca
    manager = orca.getSettingsManager()
    manager.activate(prefs_dir, {"enableSpeech": True, "enableBraille": False})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
