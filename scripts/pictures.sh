#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Renders every window the agent can show to docs/pictures/*.png, the
# pictures README.md shows beside each command. Each window is shown by the
# real agent on a private Xvfb with a window manager (openbox, for the title
# bars) and captured with its frame.
# Usage: scripts/pictures.sh [PICTURE...]   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
extra=()
command -v openbox >/dev/null || extra+=(openbox)
dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q "install ok installed" || extra+=(imagemagick)
if [ ${#extra[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${extra[@]}" >/dev/null
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELSOR_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)" --target quelsorpkcs11gui catalogs >/dev/null

out=docs/pictures
mkdir -p "$out"
agent=$PWD/build/quelsorpkcs11gui

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1024x768x24 -br -noreset -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
# openbox announces itself on the root window once it manages windows.
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

label() { printf 'S:%s' "$1" | base64 -w0; }

# shoot FILE LANG TITLE REQUEST [TEXT-TO-TYPE [KEYS [X Y]]]: shows one window,
# types into it, presses keys, rests the pointer at X Y from the frame corner (for
# a tooltip) and captures what the agent shows (its window with openbox's
# frame and any open drop-down list or tooltip) cut out of the black root.
shoot() {
  local file=$1 lang=$2 title=$3 request=$4 typed=${5:-} keys=${6:-} hover=${7:-}
  coproc AGENT { LANG=$lang LC_ALL= exec "$agent" 2>/dev/null; }
  local pid=$AGENT_PID
  exec {from_agent}<&"${AGENT[0]}" {to_agent}>&"${AGENT[1]}"
  pids+=("$pid")
  IFS= read -r -t 20 _ <&"$from_agent"
  printf '%s\n' "$request" >&"$to_agent"
  local win
  win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "^${title}\$" | head -n1) || {
    echo "pictures: no window \"$title\" for $file" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  }
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus --sync "$win"
  [ -n "$typed" ] && xdotool type --delay 20 "$typed"
  [ -n "$keys" ] && xdotool key --delay 100 $keys
  # GTK shows a tooltip once the pointer has rested about half a second.
  [ -n "$hover" ] && xdotool mousemove --window "$win" $hover sleep 0.2 mousemove_relative 1 0 && sleep 1
  # Let GTK paint the window and openbox its frame.
  sleep 0.7
  import -window root png:- | convert - -trim +repage "$out/$file"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec {from_agent}<&- {to_agent}>&-
  echo "pictures: $out/$file ($(identify -format '%wx%h' "$out/$file"))"
}

all=("$@")
missing=()
# render NAME LANG TITLE REQUEST [TEXT-TO-TYPE]: NAME.png, when asked for.
render() {
  local name=$1; shift
  if [ ${#all[@]} -eq 0 ] || [[ " ${all[*]} " == *" $name "* ]]; then
    shoot "$name.png" "$@" || missing+=("$name")
  fi
}

render pin-entry C.UTF-8 "Please enter your User PIN" "GETPINVALUE $(label 'User PIN')" 1234
render pin-entry-fr fr_FR.UTF-8 "Veuillez saisir votre User PIN" "GETPINVALUE $(label 'User PIN')" 1234
# A right-to-left and a CJK language, drawn with the Noto fonts that
# scripts/setup.sh installs.
render pin-entry-ar ar_EG.UTF-8 "الرجاء إدخال User PIN" "GETPINVALUE $(label 'User PIN')" 1234
render pin-entry-ja ja_JP.UTF-8 "User PIN を入力してください" "GETPINVALUE $(label 'User PIN')" 1234
# Persian digits typed: the warning icon at the field's start, its tooltip
# shown by the pointer resting on it.
render pin-warning C.UTF-8 "Please enter your User PIN" "GETPINVALUE $(label 'User PIN')" "۱۲۳۴" "" "20 66"
# The list opened (Alt+Down) so that both labels show.
render role-selection C.UTF-8 "Select PIN" "GETPINROLE $(label 'User PIN') $(label 'Signature PIN')" "" alt+Down
render wrong-pin C.UTF-8 "PIN Incorrect" "DISPLAYPINERROR $(label 'User PIN')"
render pin-pad C.UTF-8 "PIN Pad Authentication" "DISPLAYPINPAD $(label 'User PIN')"

if [ ${#missing[@]} -gt 0 ]; then
  echo "pictures: not rendered: ${missing[*]}" >&2
  exit 1
fi
