#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Start-up benchmark: the agent against a bare GTK 3 password dialog
# (gnome-ssh-askpass) and a GTK 2 PIN dialog (pinentry-gtk2), each started
# in turn on one private Xvfb, with two floors for the handshake (floor.cpp).
# Prints a Markdown table of medians (min-max) and writes it to
# build-bench/results.md.
#
#   bash bench/run.sh [RUNS]        RUNS per program after the warm-up (20)
#
# Environment: BENCH_LANG (C.UTF-8) is the LANG every program gets;
# AGENT_REQUEST is the agent's request line (a GETPINVALUE for "User PIN");
# BENCH_AGENT is the agent executable to time (default: the one built here,
# as it ships).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${1:-20}
WARMUP=3
IDLE_SECONDS=10
OUT=build-bench
AGENT_REQUEST=${AGENT_REQUEST:-GETPINVALUE UzpVc2VyIFBJTg==}

# Build dependencies of the agent, then the two peers and what the driver needs.
bash scripts/setup.sh
PEERS=(ssh-askpass-gnome pinentry-gtk2 xvfb libx11-dev g++)
missing=()
for p in "${PEERS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The agent as it ships (no tests), and the driver, which starts programs and
# finds their windows with the tests' own support code.
cmake -S . -B "$OUT" -DQUELSOR_TESTS=OFF -DQUELSOR_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELSOR_WERROR=ON >/dev/null
cmake --build "$OUT" -j"$(nproc)" --target quelsorpkcs11gui startbench >/dev/null
# The handshake floors: the agent's libraries with the toolkit started, and GTK 3 alone.
# (no GTK headers are installed; the one GTK call is declared in floor.cpp)
g++ -std=c++17 -O2 -Wall -Wextra -Werror -DFLOOR_WX -o "$OUT/floor-wx" bench/floor.cpp \
  $(wx-config --cxxflags --libs core,base) -lcrypto
g++ -std=c++17 -O2 -Wall -Wextra -Werror -o "$OUT/floor-gtk" bench/floor.cpp \
  "$(find /usr/lib /lib -name libgtk-3.so.0 -print -quit)"
AGENT=${BENCH_AGENT:-$PWD/$OUT/quelsorpkcs11gui}
ASKPASS=/usr/lib/openssh/gnome-ssh-askpass
PINENTRY=/usr/bin/pinentry-gtk-2

# A private X server that never resets between clients.
displayfile=$(mktemp)
Xvfb -displayfd 5 -screen 0 1280x1024x24 -noreset -nolisten tcp 5>"$displayfile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
display=":$(head -n1 "$displayfile")"

# Every program runs with the same small environment.
run() {
  env -i PATH=/usr/bin:/bin HOME="$HOME" DISPLAY="$display" LANG="${BENCH_LANG:-C.UTF-8}" \
    ${NO_LINE:+STARTBENCH_NO_LINE=1} "$@"
}
measure() {
  local name=$1; shift
  case $name in
    agent) run "$OUT/startbench" measure agent "$AGENT_REQUEST\n" -- "$AGENT" ;;
    gnome-ssh-askpass) NO_LINE=1 run "$OUT/startbench" measure gnome-ssh-askpass "" -- "$ASKPASS" "Enter User PIN" ;;
    pinentry-gtk2) run "$OUT/startbench" measure pinentry-gtk2 \
      'SETTITLE Please enter your User PIN\nSETPROMPT User PIN :\nGETPIN\n' -- "$PINENTRY" ;;
    floor-wx|floor-gtk) run "$OUT/startbench" measure "$name" "" -- "$OUT/$name" ;;
  esac
}

results="$OUT/runs.tsv"
: >"$results"
programs=(agent gnome-ssh-askpass pinentry-gtk2 floor-wx floor-gtk)
echo "bench: $WARMUP warm-up rounds, then $RUNS rounds of: ${programs[*]}" >&2
for _ in $(seq "$WARMUP"); do
  for p in "${programs[@]}"; do measure "$p" >/dev/null || true; done
done
for i in $(seq "$RUNS"); do
  for p in "${programs[@]}"; do measure "$p" >>"$results" || true; done
  printf '\rbench: round %d/%d' "$i" "$RUNS" >&2
done
echo >&2

# CPU time each program spends while its dialog waits for the user, in two
# windows: while GTK blinks the text caret, and after it has stopped.
idle_agent=$(run "$OUT/startbench" idle "$IDLE_SECONDS" "$AGENT_REQUEST\n" -- "$AGENT") || true
idle_askpass=$(run "$OUT/startbench" idle "$IDLE_SECONDS" "" -- "$ASKPASS" "Enter User PIN") || true
idle_pinentry=$(run "$OUT/startbench" idle "$IDLE_SECONDS" \
  'SETTITLE Please enter your User PIN\nGETPIN\n' -- "$PINENTRY") || true
idle_row() {
  local name=$1 first second hz seconds
  read -r first second hz seconds <<<"$2"
  echo "| $name | $first | $second |"
}

cpu_model=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
{
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs ($cpu_model), LANG=${BENCH_LANG:-C.UTF-8}, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  "$OUT/startbench" summary "$results" agent gnome-ssh-askpass pinentry-gtk2
  echo
  echo "CPU time while the dialog waits for the user, in clock ticks of 1/$(getconf CLK_TCK) s (utime+stime from /proc/PID/stat):"
  echo
  echo "| program | 0.5 s to $((IDLE_SECONDS)).5 s after the map | $((IDLE_SECONDS)).5 s to $((2 * IDLE_SECONDS)).5 s after |"
  echo "|---|---|---|"
  idle_row agent "$idle_agent"
  idle_row gnome-ssh-askpass "$idle_askpass"
  idle_row pinentry-gtk2 "$idle_pinentry"
} | tee "$OUT/results.md"
