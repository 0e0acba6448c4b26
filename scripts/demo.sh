#!/usr/bin/env bash
# Builds the agent and plays the calling module once: reads the handshake,
# sends a request and prints the reply. With a display, you answer the
# dialog yourself; without one, the script starts Xvfb, answers the dialog
# with X input and saves a screenshot of it to build/demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
command -v import >/dev/null || { apt-get install -y -qq --no-install-recommends imagemagick >/dev/null; }
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quelsorpkcs11gui catalogs >/dev/null

label="User PIN"
request="DISPLAYPINERROR $(printf 'S:%s' "$label" | base64 -w0)"
title="PIN Incorrect"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || break; done
  Xvfb ":$n" -screen 0 1024x768x24 -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  automatic=1
else
  automatic=0
fi

coproc AGENT { exec ./build/quelsorpkcs11gui 2>/dev/null; }
IFS= read -r handshake <&"${AGENT[0]}"
printf 'agent  > %q\n' "$handshake"
echo "module < $request"
printf '%s\n' "$request" >&"${AGENT[1]}"

if [ "$automatic" = 1 ]; then
  win=$(xdotool search --sync --onlyvisible --name "^${title}\$" | head -n1)
  sleep 0.3
  import -window "$win" build/demo.png && echo "screenshot: build/demo.png"
  xdotool windowfocus --sync "$win" key Return
else
  echo "(answer the dialog on your screen)"
fi

IFS= read -r reply <&"${AGENT[0]}" || true
printf 'agent  > %q\n' "$reply"
wait "$AGENT_PID" || echo "agent exit status: $?"
