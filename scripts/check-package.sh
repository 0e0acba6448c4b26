#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the package from dist/ as an administrator would
# (`apt-get install ./dist/*.deb`), checks what dpkg put on the machine,
# asks the installed agent for a PIN in English and in French (from the
# installed catalogs) with the PIN typed through X input, compares every
# byte the agent writes, and purges the package again, also when a check
# fails.
# Usage: scripts/check-package.sh   (after scripts/package.sh; needs DISPLAY,
# root or sudo, and the machine must not have the package installed already)
set -euo pipefail
cd "$(dirname "$0")/.."

package=quelsorpkcs11gui
dir=/usr/libexec/quelsorpkcs11gui
agent=$dir/quelsorpkcs11gui

fail() { echo "package: FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qv '^not-installed$'; }

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run under xvfb-run"
debs=(dist/*.deb)
[ -f "${debs[0]}" ] || fail "no .deb in dist/: run scripts/package.sh first"
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
for name in "${names[@]}"; do
  # The test removes what it installs: it must not take away a copy the
  # machine's owner installed.
  ! installed "$name" || fail "$name is installed already; remove it first (apt-get purge $name)"
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# apt-get's output only when it fails.
apt() {
  local log
  log=$(DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 -y -q "$@" 2>&1) ||
    { echo "$log" >&2; return 1; }
}

scratch=$(mktemp -d)
agent_pid=""
cleanup() {
  [ -z "$agent_pid" ] || kill "$agent_pid" 2>/dev/null || true
  rm -rf "$scratch"
  local left=()
  for name in "${names[@]}"; do installed "$name" && left+=("$name"); done
  [ ${#left[@]} -eq 0 ] || apt purge "${left[@]}" || true
}
trap cleanup EXIT

apt install "${debs[@]/#/./}"
echo "package: installed ${names[*]} $(dpkg-query -W -f='${Version}' "$package")"
# Every installed file as the package holds it (md5sums).
$SUDO dpkg --verify "${names[@]}" || fail "dpkg --verify finds changed files"
[ -x "$agent" ] || fail "no executable $agent"
for po in po/*.po; do
  mo=$dir/Languages/$(basename "$po" .po)/quelsorpkcs11gui.mo
  [ "$(stat -c %a "$mo" 2>/dev/null)" = 644 ] || fail "no catalog $mo with mode 644"
done
depends=$(dpkg-query -W -f='${Depends}' "$package")
for lib in libwxgtk3.2 libwxbase3.2 libssl3 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
echo "package: $agent and $(ls po/*.po | wc -l) catalogs beside it; Depends: $depends"

# Runs the installed agent as the PKCS #11 module does, with a pipe on its
# standard input kept open until it has answered, asks for the User PIN,
# types PIN into the window titled TITLE and presses Return. The agent's
# whole standard output must be the handshake and the reply, byte for byte,
# and its exit status 255; no form of the PIN may reach its standard error.
round_trip() {
  local lang=$1 title=$2 pin=$3
  local out=$scratch/$lang.out err=$scratch/$lang.err fifo=$scratch/$lang.in
  mkfifo "$fifo"
  LANG=$lang LC_ALL= LANGUAGE= "$agent" <"$fifo" >"$out" 2>"$err" &
  agent_pid=$!
  local to_agent
  exec {to_agent}>"$fifo"
  for _ in $(seq 200); do [ -s "$out" ] && break; sleep 0.1; done
  [ -s "$out" ] || fail "$lang: no handshake"
  printf 'GETPINVALUE %s\n' "$(printf 'S:User PIN' | base64 -w0)" >&"$to_agent"
  local win
  win=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$agent_pid" --name "^$title\$" | head -n1) ||
    fail "$lang: no window titled \"$title\""
  xdotool windowfocus --sync "$win"
  xdotool type --delay 20 "$pin"
  xdotool key Return
  for _ in $(seq 200); do kill -0 "$agent_pid" 2>/dev/null || break; sleep 0.1; done
  local status=0
  kill -0 "$agent_pid" 2>/dev/null && fail "$lang: the agent did not exit after the reply"
  wait "$agent_pid" || status=$?
  agent_pid=""
  exec {to_agent}>&-
  printf 'QUELSORPKCS11GUI OK\nO %s\n' "$(printf '%s' "$pin" | base64 -w0)" >"$scratch/$lang.expected"
  cmp -s "$scratch/$lang.expected" "$out" ||
    fail "$lang: the agent wrote $(od -An -c "$out" | tr -s ' \n' ' ')"
  [ "$status" = 255 ] || fail "$lang: exit status $status"
  ! grep -qF -e "$pin" -e "$(printf '%s' "$pin" | base64 -w0)" "$err" || fail "$lang: the PIN reached standard error"
  echo "package: $lang: \"$title\", typed PIN back byte for byte, exit status 255"
}
round_trip C.UTF-8 "Please enter your User PIN" 4711
round_trip fr_FR.UTF-8 "Veuillez saisir votre User PIN" 80531

apt purge "${names[@]}"
for name in "${names[@]}"; do ! installed "$name" || fail "$name still known to dpkg after the purge"; done
[ ! -e "$dir" ] || fail "$dir is left after the purge"
echo "package: purged; $dir is gone"
echo "package: all checks passed"
