#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages a second time and compares each .deb byte for
# byte with the one in dist/ (made by scripts/package.sh from this tree).
# The second build differs from the first where a user's machine may: it
# runs from a copy of the sources at another path, in another time zone and
# language, with another umask, at a later time, and with the nocheck build
# profile (which must not change what the packages hold). Both builds take
# their timestamps from debian/changelog (SOURCE_DATE_EPOCH, as dh sets it).
# Usage: scripts/check-reproducible.sh   (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "reproducible: FAIL: $*" >&2; exit 1; }

first=(dist/*.deb)
[ -f "${first[0]}" ] || fail "no .deb in dist/: run scripts/package.sh first"

scratch=$(mktemp -d /tmp/quelsorpkcs11gui-rebuild.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# The sources as the first build saw them: the files git knows (committed or
# not, ignored ones left out), or the tree without build output outside git.
tree=$scratch/src/quelsorpkcs11gui
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$tree"
else
  tar --exclude='./build*' --exclude=./dist --exclude='./obj-*' --exclude=./debian/.debhelper \
    --exclude=./debian/quelsorpkcs11gui --exclude=./debian/files -cf - . | tar -xf - -C "$tree"
fi

echo "reproducible: second build in $tree"
if ! (cd "$tree" && umask 0002 &&
      TZ=Pacific/Kiritimati LANG=fr_FR.UTF-8 LC_ALL= DEB_BUILD_OPTIONS=nocheck \
      dpkg-buildpackage -us -uc -b -Pnocheck -J"$(nproc)" >"$scratch/build.log" 2>&1); then
  tail -n 60 "$scratch/build.log"
  fail "the second build failed"
fi

status=0
for deb in "${first[@]}"; do
  name=$(basename "$deb")
  again=$scratch/src/$name
  [ -f "$again" ] || { echo "reproducible: the second build made no $name" >&2; status=1; continue; }
  printf 'reproducible: %s  %s (first)\nreproducible: %s  %s (second)\n' \
    "$(sha256sum <"$deb" | cut -d' ' -f1)" "$name" "$(sha256sum <"$again" | cut -d' ' -f1)" "$name"
  if ! cmp -s "$deb" "$again"; then
    echo "reproducible: $name differs:" >&2
    # Where: the control fields, the file list with modes and times, and then
    # the files whose contents differ.
    diff <(dpkg-deb -I "$deb") <(dpkg-deb -I "$again") >&2 || true
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again") >&2 || true
    mkdir -p "$scratch/a" "$scratch/b"
    dpkg-deb -x "$deb" "$scratch/a/$name" && dpkg-deb -x "$again" "$scratch/b/$name"
    diff -rq "$scratch/a/$name" "$scratch/b/$name" >&2 || true
    status=1
  fi
done
[ "$status" = 0 ] || fail "the two builds differ"
echo "reproducible: ${#first[@]} packages identical byte for byte"
