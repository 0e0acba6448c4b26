#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The desktop matrix: the built agent against real X11 window managers and
# Wayland compositors, each row on an X server, session bus and window
# manager of its own (see tests/desktops/matrix.py). Needs the packages of
# DESKTOP_PACKAGES in scripts/setup.sh.
#
#   scripts/desktops.sh [BUILD_DIR] [matrix.py options, e.g. --rows kwin-level3 --repeat 4]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
# Debian's own python3 carries the GTK bindings the victim window needs.
exec /usr/bin/python3 tests/desktops/matrix.py "$build/quelsorpkcs11gui" --jobs "$(nproc)" "$@"
