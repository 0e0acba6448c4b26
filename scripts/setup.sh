#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what building, running and testing the agent need on Debian 12,
# and generates the French locale the tests use. Safe to run again.
set -euo pipefail

# One list per topic, so that each concern names its own packages.
# Build and the tests that run on a bare X server.
PACKAGES=(
  g++ cmake make pkg-config
  libwxgtk3.2-dev libssl-dev
  gettext locales
  dpkg-dev
  libgtest-dev
  xvfb xauth x11-utils xdotool libxdo-dev libx11-dev libxtst-dev
  clang libclang-rt-14-dev
  gdb valgrind
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
)
# Real window managers and Wayland compositors for the desktop matrix, and
# GTK 3 for the window the matrix types at. Installed without their
# recommended companions (a separate step below): those would pull whole
# desktops, and the matrix was measured without them.
DESKTOP_PACKAGES=(
  openbox xfwm4 metacity mutter kwin-x11 weston
  gir1.2-gtk-3.0
)
# The screen reader the speech tests listen to.
A11Y_PACKAGES=()
# Languages: locales, spelling dictionaries and fonts.
LANGUAGE_PACKAGES=()
# Debian packaging and its checks.
PACKAGING_PACKAGES=()

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

not_installed() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(not_installed "${PACKAGES[@]}" "${A11Y_PACKAGES[@]}" \
                                     "${LANGUAGE_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  # Recommends stay on: a fresh machine was measured with them. The lock
  # timeout lets two set-ups on one machine wait for each other.
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
fi

mapfile -t missing < <(not_installed "${DESKTOP_PACKAGES[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]} (without recommends)"
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  echo "setup: generating fr_FR.UTF-8"
  $SUDO sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
