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
# Real window managers and Wayland compositors for the desktop matrix.
DESKTOP_PACKAGES=()
# The screen reader the speech tests listen to.
A11Y_PACKAGES=()
# Languages: locales, spelling dictionaries and fonts.
LANGUAGE_PACKAGES=()
# Debian packaging and its checks: dh and its helpers, lintian. The build
# dependencies themselves come from debian/control (scripts/package.sh).
PACKAGING_PACKAGES=(debhelper lintian)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" "${A11Y_PACKAGES[@]}" \
         "${LANGUAGE_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  # Recommends stay on: a fresh machine was measured with them. The lock
  # timeout lets two set-ups on one machine wait for each other.
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  echo "setup: generating fr_FR.UTF-8"
  $SUDO sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
