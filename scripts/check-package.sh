#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package from a built tree and checks it as a user's
# machine would see it: its contents and control fields, that apt can resolve
# its dependencies, and that the agent extracted from it (dpkg -x into a
# scratch root) answers the handshake and finds its French catalog.
# Usage: scripts/check-package.sh [BUILD_DIR]   (needs DISPLAY)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)

fail() { echo "package: FAIL: $*" >&2; exit 1; }

cd "$build"
rm -f quelsorpkcs11gui_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; fail "cpack failed"; }
debs=(quelsorpkcs11gui_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=$build/${debs[0]}
echo "package: built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

dir=./usr/libexec/quelsorpkcs11gui
contents=$(dpkg-deb -c "$deb")
grep -Eq "^-rwxr-xr-x .* $dir/quelsorpkcs11gui\$" <<<"$contents" || fail "no executable at $dir/quelsorpkcs11gui"
for po in "$source_dir"/po/*.po; do
  lang=$(basename "$po" .po)
  grep -Eq " $dir/Languages/$lang/quelsorpkcs11gui\.mo\$" <<<"$contents" || fail "no $lang catalog"
done
echo "package: executable and $(ls "$source_dir"/po/*.po | wc -l) catalogs listed by dpkg-deb -c"

for field in Maintainer Description Depends; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "empty $field"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwxgtk3.2 libwxbase3.2 libssl3 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
echo "package: Depends: $depends"
apt-get install --simulate -qq "$deb" >/dev/null || fail "apt-get cannot resolve the package's dependencies"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
agent=$root/usr/libexec/quelsorpkcs11gui/quelsorpkcs11gui
reply=$(printf '\n' | "$agent" 2>/dev/null | od -An -c | tr -s ' \n' ' ') || true
expected=$(printf 'QUELSORPKCS11GUI OK\nERROR : No command found\n' | od -An -c | tr -s ' \n' ' ')
[ "$reply" = "$expected" ] || fail "handshake from the extracted root: $reply"
echo "package: handshake from the extracted root"

# The catalogs must come with the package: the PIN entry in French, and the
# typed PIN back exactly as in English.
coproc AGENT { LANG=fr_FR.UTF-8 LC_ALL= exec "$agent" 2>/dev/null; }
# Bash forgets the coproc's descriptors and pid once it has exited: keep copies.
agent_pid=$AGENT_PID
exec {from_agent}<&"${AGENT[0]}" {to_agent}>&"${AGENT[1]}"
IFS= read -r -t 20 line <&"$from_agent" || fail "no handshake"
[ "$line" = "QUELSORPKCS11GUI OK" ] || fail "handshake: $line"
printf 'GETPINVALUE %s\n' "$(printf 'S:User PIN' | base64 -w0)" >&"$to_agent"
win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$agent_pid" --name '^Veuillez saisir votre User PIN$' |
  head -n1) || fail "no French PIN entry from the extracted root"
xdotool windowfocus --sync "$win"
xdotool type --delay 20 1234
xdotool key Return
IFS= read -r -t 20 line <&"$from_agent" || fail "no reply"
[ "$line" = "O $(printf 1234 | base64)" ] || fail "reply: $line"
status=0
wait "$agent_pid" || status=$?
[ "$status" = 255 ] || fail "exit status $status"
echo "package: French catalog and reply from the extracted root"
echo "package: all checks passed"
