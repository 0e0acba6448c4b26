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

# Orca's own launcher imports its debug module first and then orca.orca,
# which loads the rest of Orca in an order that works; Orca 48 fails with a
# circular import (orca.speech_generator) when speech comes first.
from orca import debug  # noqa: E402
from orca import orca  # noqa: E402
from orca import speech  # noqa: E402


def record_speech(speech_file):
    """Writes each utterance to speech_file as Orca logs it."""
    if hasattr(debug, "print_message"):
        # Orca 48: every utterance passes through its debug log at level
        # INFO, whatever level the log is set to, as one text or (a single
        # character) as a list of tokens that begins with the text.
        out = open(speech_file, "a", buffering=1, encoding="utf-8")

        def record(text):
            if isinstance(text, str) and text.startswith("SPEECH OUTPUT: "):
                out.write(text.replace("\n", " ") + "\n")

        print_message, print_tokens = debug.print_message, debug.print_tokens

        def recording_message(level, text, *args, **kwargs):
            record(text)
            return print_message(level, text, *args, **kwargs)

        def recording_tokens(level, tokens, *args, **kwargs):
            if tokens:
                record(tokens[0])
            return print_tokens(level, tokens, *args, **kwargs)

        debug.print_message = recording_message
        debug.print_tokens = recording_tokens
    else:
        # Orca 43: its regression-test logger, through which every
        # utterance passes.
        handler = logging.FileHandler(speech_file, encoding="utf-8")
        handler.setFormatter(logging.Formatter("%(message)s"))
        logging.getLogger("speech").addHandler(handler)
        logging.getLogger("speech").setLevel(logging.INFO)


def settings_manager():
    """Orca's settings manager and its prefs folder, under 43's or 48's names."""
    if hasattr(orca, "getSettingsManager"):
        manager = orca.getSettingsManager()
        return manager, manager.getPrefsDir
    from orca import settings_manager as module
    manager = module.get_manager()
    return manager, manager.get_prefs_dir


def main():
    prefs_dir, speech_file = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        debug.debugLevel = debug.LEVEL_ALL
        debug.debugFile = open(sys.argv[3], "w", buffering=1, encoding="utf-8")
    record_speech(speech_file)
    # No speech server: nothing tries to reach or start a speech daemon.
    speech.init = lambda: None

    manager, prefs = settings_manager()
    manager.activate(prefs_dir, {"enableSpeech": True, "enableBraille": False})
    sys.path.insert(0, prefs())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
