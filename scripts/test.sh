#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up a fresh Debian 12 machine, builds the agent and runs every test:
# the normal build, the agent on real window managers and Wayland
# compositors, the Debian package (built twice, installed, run and removed),
# then an AddressSanitizer+UBSan build of the same tests, then the fuzzers
# over the request path for a bounded time each.
# All graphical tests run under one private Xvfb. Each stage prints its
# start and its time, and a summary closes the run (see stage below).
set -euo pipefail
cd "$(dirname "$0")/.."

# The set-up (first stage) installs every tool the tests use: a test that
# finds one missing fails rather than skips.
export QUELSOR_CI=1

jobs=$(nproc)
XVFB_ARGS=(-a -s "-screen 0 1280x1024x24 -noreset")

run_suite() {
  local dir=$1; shift
  # Tests on even where the demo configured the same build directory without.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELSOR_WERROR=ON -DQUELSOR_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  # A test may wait on a window; the timeout keeps a hang from stalling CI.
  (cd "$dir" && xvfb-run "${XVFB_ARGS[@]}" ctest -j"$jobs" --output-on-failure --timeout 180)
}

# Every stage runs, also after one has failed, so that a red run names all
# that is broken at once; a stage that needs one that failed is not run.
# The closing summary gives each stage's result and time, and the script
# fails if any stage did.
names=() results=() seconds=()
declare -A failed=()
started=$SECONDS
summary() {
  local i status=0
  echo "== summary"
  for i in "${!names[@]}"; do
    printf '%-28s %-8s %5d s\n' "${names[$i]}" "${results[$i]}" "${seconds[$i]}"
    [ "${results[$i]}" = passed ] || status=1
  done
  printf '%-28s %-8s %5d s\n' total "$([ $status = 0 ] && echo passed || echo FAILED)" $((SECONDS - started))
}
trap summary EXIT

# stage NAME [--after STAGE]... -- COMMAND...
stage() {
  local name=$1 needs=() rc start; shift
  while [ "$1" = --after ]; do needs+=("$2"); shift 2; done
  shift
  local need
  for need in "${needs[@]}"; do
    if [ -n "${failed[$need]:-}" ]; then
      echo "== $name: not run, $need failed"
      names+=("$name") results+=(skipped) seconds+=(0) failed[$name]=1
      return
    fi
  done
  echo "== $name ($(date -u +%H:%M:%S))"
  start=$SECONDS
  set +e
  (set -e; "$@")
  rc=$?
  set -e
  names+=("$name") seconds+=($((SECONDS - start)))
  if [ $rc = 0 ]; then
    results+=(passed)
  else
    results+=(FAILED) failed[$name]=1
  fi
  echo "== $name: ${results[-1]} in ${seconds[-1]} s"
}

stage "set-up" -- bash scripts/setup.sh
[ -z "${failed[set-up]:-}" ] || exit 1

stage "build and tests" -- run_suite build

# Each row brings its own X server and window manager or compositor.
stage "desktops" --after "build and tests" -- bash scripts/desktops.sh build

# Built by dpkg-buildpackage and checked by lintian, built again from a copy
# to compare byte for byte, then installed with apt-get, run and purged.
stage "Debian package" -- bash scripts/package.sh --reproducible
stage "package installed and run" --after "Debian package" -- \
  xvfb-run "${XVFB_ARGS[@]}" bash scripts/check-package.sh

# The toolkit and GTK keep memory until exit by design; leaks are not ours
# to judge there, every invalid access still fails the run.
sanitized_suite() {
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DQUELSOR_SANITIZE=ON
}
stage "ASan+UBSan build and tests" -- sanitized_suite

stage "fuzzers" -- bash scripts/fuzz.sh "${QUELSOR_FUZZ_SECONDS:-30}"

[ ${#failed[@]} = 0 ]
