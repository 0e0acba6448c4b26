#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the agent and plays the calling module once: reads the handshake,
# asks for a PIN with GETPINVALUE, prints the reply and the PIN decoded from
# it. With a display, you type the PIN yourself; without one, the script
# starts Xvfb, types a demo PIN with X input, saves a screenshot of the
# dialog to build/demo.png and presses Return.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --demo
# The agent and its catalogs alone: no test is configured or built here.
# (scripts/test.sh turns the tests on again in the same build directory.)
# One translation unit per library: the wx headers, parsed once per unit,
# are most of the compile time, and a fresh machine builds it once.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELSOR_WERROR=ON -DQUELSOR_TESTS=OFF \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build build -j"$(nproc)" --target quelsorpkcs11gui catalogs >/dev/null
# The unity build is the demo's alone: the next configure of this directory
# (scripts/test.sh, scripts/pictures.sh) compiles file by file again, as the
# tests and the package are built.
cmake -B build -U CMAKE_UNITY_BUILD >/dev/null

label="User PIN"
request="GETPINVALUE $(printf 'S:%s' "$label" | base64 -w0)"
title="Please enter your $label"
demo_pin="4711"

xvfb_pid=""
scratch=$(mktemp -d)
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display itself and writes its number once it accepts
  # clients; the read waits for exactly that (or for its end, if it fails).
  mkfifo "$scratch/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  IFS= read -r n <"$scratch/display" || true
  [ -n "${n:-}" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$n"
  automatic=1
else
  automatic=0
fi

coproc AGENT { exec ./build/quelsorpkcs11gui 2>/dev/null; }
# Bash drops the coprocess variables once the agent exits: keep copies.
exec {from_agent}<&"${AGENT[0]}" {to_agent}>&"${AGENT[1]}"
agent_pid=$AGENT_PID
IFS= read -r handshake <&"$from_agent"
printf 'agent  > %s\\n\n' "$handshake"
echo "module < $request"
printf '%s\n' "$request" >&"$to_agent"

if [ "$automatic" = 1 ]; then
  win=$(xdotool search --sync --onlyvisible --name "^${title}\$" | head -n1)
  echo "user   : types $demo_pin and presses Return"
  xdotool windowfocus --sync "$win" type --delay 40 "$demo_pin"
  # The keys are sent; the agent paints the mask in its own time, and no
  # event tells an outside client it has. A pause keeps all four dots in
  # the picture; the reply itself does not depend on it.
  sleep 0.3
  maim --hidecursor --window "$win" build/demo.png && echo "screenshot: build/demo.png"
  xdotool key Return
else
  echo "(type a PIN of at least 4 characters in the dialog on your screen and press Return)"
fi

IFS= read -r reply <&"$from_agent" || true
printf 'agent  > %s\\n\n' "$reply"
case "$reply" in
  "O "*) printf 'PIN    : %s\n' "$(printf '%s' "${reply#O }" | base64 -d)" ;;
  *) echo "no PIN: the dialog was cancelled" ;;
esac
wait "$agent_pid" || echo "agent exit status: $?"
