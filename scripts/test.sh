#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up a fresh Debian 12 machine, builds the agent and runs every test:
# the normal build, the agent on real window managers and Wayland
# compositors, the Debian package (built twice, installed, run and removed),
# then an AddressSanitizer+UBSan build of the same tests, then the fuzzers
# over the request path for a bounded time each.
# All graphical tests run under one private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Every tool the tests use is installed now: a test missing one fails, not skips.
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

echo "== build and tests"
run_suite build

echo "== desktops"
# Each row brings its own X server and window manager or compositor.
bash scripts/desktops.sh build

echo "== Debian package"
# Built by dpkg-buildpackage and checked by lintian, built again from a copy
# to compare byte for byte, then installed with apt-get, run and purged.
bash scripts/package.sh --reproducible
xvfb-run "${XVFB_ARGS[@]}" bash scripts/check-package.sh

echo "== AddressSanitizer + UBSan build and tests"
# The toolkit and GTK keep memory until exit by design; leaks are not ours
# to judge there, every invalid access still fails the run.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DQUELSOR_SANITIZE=ON

echo "== fuzzers"
bash scripts/fuzz.sh "${QUELSOR_FUZZ_SECONDS:-30}"
