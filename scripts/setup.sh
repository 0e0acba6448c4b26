#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what building, running and testing the agent need on Debian 12,
# and generates the locales the tests use. Safe to run again.
#
#   scripts/setup.sh          everything: build, demo and every test
#   scripts/setup.sh --demo   only what scripts/demo.sh uses: the build,
#                             Xvfb, xdotool and the screenshot tool; no
#                             test package and no test locale
set -euo pipefail

profile=full
case "${1:-}" in
  "") ;;
  --demo) profile=demo ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac

# One list per topic, so that each concern names its own packages. The demo
# installs DEMO_PACKAGES alone; a full set-up installs every list.
# Build (the GTK headers for what wx has no API for: accessible roles and
# names, focus and activation), and what the demo drives the agent with on
# its own Xvfb: xdotool to type, maim for the screenshot (ImageMagick's
# import pulls a dozen image libraries more).
DEMO_PACKAGES=(
  g++ cmake make pkg-config
  libwxgtk3.2-dev libssl-dev libgtk-3-dev
  gettext
  xvfb xdotool maim
)
# The tests: those on a bare X server, the sanitizer and fuzzer builds, the
# accessibility bus.
PACKAGES=(
  locales
  dpkg-dev
  libgtest-dev
  xauth x11-utils libxdo-dev libx11-dev libxtst-dev
  clang libclang-rt-dev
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
# Debian 13 adds the Wayland compositors of its desktops: the rows of the
# matrix that scripts/debian13.sh runs there (sway, labwc, KWin 6, GNOME
# Shell; its mutter is the one above).
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = trixie ]; then
  DESKTOP_PACKAGES+=(sway labwc kwin-wayland gnome-shell)
fi
# The screen reader the speech tests listen to. Installed without recommends
# (below): what they pull in through speech-dispatcher is sound servers and
# synthesizers, and the tests only read what Orca would say.
A11Y_NO_RECOMMENDS=(orca)
# Real input methods the PIN field is tried under: ibus with Hangul and
# Pinyin engines and fcitx5 with Hangul, each with its GTK 3 module, and
# gdbus to ask them what they hold. Without recommends: those are their
# desktop panels and Qt modules, which the tests do not start.
INPUT_METHOD_NO_RECOMMENDS=(
  ibus ibus-gtk3 ibus-hangul ibus-libpinyin
  fcitx5 fcitx5-frontend-gtk3 fcitx5-hangul
  libglib2.0-bin
)
# Languages: locales, spelling dictionaries and fonts. Debian's hunspell
# dictionary for every catalog that has one (scripts/spellcheck.sh), and the
# Noto fonts that draw Arabic, Hebrew, Persian and CJK text in the pictures.
LANGUAGE_PACKAGES=(
  hunspell
  hunspell-ar hunspell-bg hunspell-ca hunspell-cs hunspell-da hunspell-de-de
  hunspell-el hunspell-es hunspell-fr hunspell-he hunspell-hr hunspell-hu
  hunspell-it hunspell-ko hunspell-nl hunspell-no hunspell-pl hunspell-pt-br
  hunspell-pt-pt hunspell-ro hunspell-ru hunspell-sk hunspell-sv hunspell-tr
  hunspell-uk myspell-fa
  fonts-noto-core fonts-noto-cjk
)
# Debian packaging and its checks: dh and its helpers, lintian. The build
# dependencies themselves come from debian/control (scripts/package.sh).
PACKAGING_PACKAGES=(debhelper lintian)
# The Debian 13 stage of CI (scripts/debian13.sh) makes its root with this.
STAGE_PACKAGES=(debootstrap)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

not_installed() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
updated=0
# Installs those of the packages named after the options that are missing.
# One index update per run at most. The lock timeout lets two set-ups on one
# machine wait for each other.
install_missing() {
  local options=() missing=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  mapfile -t missing < <(not_installed "$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}${options[*]:+ (${options[*]})}"
  if [ "$updated" = 0 ]; then
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    "${options[@]}" "${missing[@]}" >/dev/null
}

if [ "$profile" = demo ]; then
  # Without recommends: one round trip on Xvfb needs none of them, and on a
  # fresh machine they are some 60 packages more to fetch and unpack.
  install_missing --no-install-recommends -- "${DEMO_PACKAGES[@]}"
  exit 0
fi

# Recommends stay on: a fresh machine was measured with them.
install_missing -- "${DEMO_PACKAGES[@]}" "${PACKAGES[@]}" "${LANGUAGE_PACKAGES[@]}" \
                   "${PACKAGING_PACKAGES[@]}" "${STAGE_PACKAGES[@]}"
install_missing --no-install-recommends -- "${DESKTOP_PACKAGES[@]}" "${A11Y_NO_RECOMMENDS[@]}" \
                                            "${INPUT_METHOD_NO_RECOMMENDS[@]}"

# The locales the language tests run the agent in: French, two right-to-left
# languages and one CJK language. (German stays ungenerated on purpose: a
# test shows the fallback to English with it.)
LOCALES=(fr_FR.UTF-8 he_IL.UTF-8 ar_EG.UTF-8 ja_JP.UTF-8)
generate=()
for l in "${LOCALES[@]}"; do
  locale -a 2>/dev/null | grep -qix "${l%.UTF-8}.utf-\?8" || generate+=("$l")
done
if [ ${#generate[@]} -gt 0 ]; then
  echo "setup: generating ${generate[*]}"
  for l in "${generate[@]}"; do
    $SUDO sed -i "s/^# *$l UTF-8/$l UTF-8/" /etc/locale.gen
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen >/dev/null
fi
