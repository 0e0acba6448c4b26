#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian 13 stage of CI: builds, tests and packages the agent in a fresh
# Debian 13 (trixie) root that this script makes with debootstrap from the
# machine's own apt mirror, then runs the Debian 13 Wayland rows of the
# desktop matrix there. Steps, each timed:
#
#   root       debootstrap --variant=minbase trixie, apt sources of trixie,
#              trixie-updates and trixie-security
#   setup      scripts/setup.sh and the package's build dependencies
#   build      the -Werror build with the tests
#   tests      unit, in-process and end-to-end tests under Xvfb
#   package    scripts/package.sh --reproducible, scripts/check-package.sh
#   desktops   scripts/desktops.sh --rows debian13
#
# Only the two first steps reach the network. Every step after them runs in
# mount, PID and network namespaces of its own: whatever it mounts goes with
# its mount namespace, whatever it starts dies with its PID namespace, and
# its X servers and buses (abstract sockets belong to the network
# namespace) never meet the host's. The root is removed at the end, also
# when a step fails; downloaded packages stay in the cache folder, so that a
# later run fetches only what changed.
#
# Usage: scripts/debian13.sh          (as root, on a Debian machine)
#   QUELSOR_DEBIAN13_CACHE   the package cache (default
#                            /var/cache/quelsor-debian13/archives)
#   QUELSOR_DEBIAN13_MIRROR  the Debian mirror (default: the machine's own)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "debian13: FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root: debootstrap, chroot and mounts"
for tool in debootstrap unshare chroot findmnt; do
  command -v "$tool" >/dev/null || fail "no $tool: run scripts/setup.sh first"
done

# The machine's own mirrors, from its apt sources (one-line or deb822 form):
# the one that serves Debian itself and the one that serves its security
# updates.
apt_uris() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    sed -n -e 's/^URIs:[[:space:]]*//p' -e 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' |
    tr ' ' '\n' | sed 's:/*$::'
}
mirror=${QUELSOR_DEBIAN13_MIRROR:-$(apt_uris | grep -m1 '/debian$' || true)}
[ -n "$mirror" ] || fail "no Debian mirror in the apt sources of this machine"
security=$(apt_uris | grep -m1 '/debian-security$' || true)
security=${security:-${mirror}-security}

cache=${QUELSOR_DEBIAN13_CACHE:-/var/cache/quelsor-debian13/archives}
mkdir -p "$cache/partial"
# On disk, not in /tmp: the root with its desktops takes a few gigabytes.
root=$(mktemp -d /var/tmp/quelsor-debian13.XXXXXX)
# The root's own /: apt's download user and the tests' unprivileged user
# must be able to enter it.
chmod 755 "$root"
# Where the sources sit in the root: a folder every user may enter, as the
# tests that run the agent as another user need.
src=/build/quelsorpkcs11gui
stage_pid=""

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  # Every cleaning step is tried, whatever the one before it returned.
  set +e +o pipefail
  # The step that still runs: ending its namespace's first process ends
  # every process in it and undoes its mounts.
  if [ -n "$stage_pid" ]; then
    kill -KILL "$stage_pid" 2>/dev/null || true
    wait "$stage_pid" 2>/dev/null || true
  fi
  # Nothing is mounted under the root outside a step's namespace; should a
  # mount have leaked (a step that mounted into the host's namespace), it
  # is undone here, and the root stays if one cannot be.
  local target
  findmnt -rn -o TARGET | grep -F "$root/" | sort -r | while read -r target; do
    umount -l "$target"
  done
  if mount | grep -qF "$root"; then
    echo "debian13: mounts under $root remain; the root is left there" >&2
    status=1
  else
    rm -rf --one-file-system "$root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs COMMAND (bash) as root in the root, in mount and PID namespaces of
# its own with /proc, /sys, /dev, /dev/pts and /dev/shm mounted, an empty
# /run as a booted machine has (what package scripts left there would tell
# GNOME Shell that systemd runs), and the package cache as apt's archive
# folder; with --offline also in a network
# namespace of its own, where only the loopback device is up.
in_root() {
  local net=()
  if [ "$1" = --offline ]; then net=(--net); shift; fi
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private --pid --fork --kill-child "${net[@]}" --mount-proc="$root/proc" \
    /bin/bash -euc '
      root=$1 cache=$2 command=$3
      ip link set lo up 2>/dev/null || true
      mount -t sysfs sysfs "$root/sys"
      mount --bind /dev "$root/dev"
      mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
      mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
      mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
      mount -t tmpfs -o mode=0755,nosuid,nodev run "$root/run"
      mkdir -m 1777 "$root/run/lock"
      mount --bind "$cache" "$root/var/cache/apt/archives"
      # Not exec: this shell stays the first process of the PID namespace.
      # A step whose last command became that process (xvfb-run) waited
      # forever for the signal its X server sends when ready.
      chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        TERM=dumb CI="${CI:-}" DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c "$command"
    ' in_root "$root" "$cache" "$*" &
  stage_pid=$!
  local status=0
  wait "$stage_pid" || status=$?
  stage_pid=""
  return "$status"
}

total_start=$SECONDS
timings=()
step() {
  local name=$1; shift
  local start=$SECONDS
  echo "== debian13: $name"
  "$@" || fail "step $name failed after $((SECONDS - start)) s"
  timings+=("$(printf '%-9s %5d s' "$name" $((SECONDS - start)))")
  echo "debian13: $name took $((SECONDS - start)) s"
}

make_root() {
  echo "debian13: debootstrap trixie from $mirror into $root"
  local log=$root.debootstrap.log
  if ! debootstrap --variant=minbase --cache-dir="$cache" trixie "$root" "$mirror" >"$log" 2>&1; then
    tail -n 30 "$log" >&2; rm -f "$log"; return 1
  fi
  rm -f "$log"
  rm -f "$root/etc/apt/sources.list"
  cat >"$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: trixie trixie-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: trixie-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  # Downloaded packages stay in the cache (apt would delete them after
  # installing), and no service starts in the root when a package is set up.
  echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$root/etc/apt/apt.conf.d/01keep-debs"
  # dpkg skips its fsync calls: the root is thrown away after the run, and
  # the syncs of some thousand files are most of the set-up's time on a
  # busy disk.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/01unsafe-io"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The sources as this tree has them: the files git knows, committed or
  # not, ignored ones (build folders) left out.
  mkdir -p "$root$src"
  chmod 755 "$root/build"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$root$src"
}

step root make_root
# The project's own set-up, and what scripts/package.sh would fetch: both
# need the network, which the later steps do not have.
step setup in_root "cd $src && bash scripts/setup.sh &&
  apt-get -o DPkg::Lock::Timeout=600 build-dep -y -qq ./ >/dev/null"
step build in_root --offline "cd $src && cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELSOR_WERROR=ON -DQUELSOR_TESTS=ON >/dev/null && cmake --build build -j$(nproc)"
# As in scripts/test.sh: every tool is installed, a test that lacks one fails.
step tests in_root --offline "cd $src/build && QUELSOR_CI=1 xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' \
  ctest -j$(nproc) --output-on-failure --timeout 180"
step package in_root --offline "cd $src && bash scripts/package.sh --reproducible &&
  xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' bash scripts/check-package.sh"
step desktops in_root --offline "cd $src && bash scripts/desktops.sh build --rows debian13"

echo "== debian13: times"
printf 'debian13: %s\n' "${timings[@]}"
printf 'debian13: %-9s %5d s\n' total $((SECONDS - total_start))
