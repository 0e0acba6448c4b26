#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for a
# bounded time, SECONDS each (default 30), starting from the seed corpus in
# fuzz/corpus. A crash fails the run; its input is kept in
# build-fuzz/artifacts/ and belongs in the unit tables as a regression row.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELSOR_WERROR=ON \
  -DQUELSOR_FUZZERS=ON -DQUELSOR_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target quelsor_fuzzers >/dev/null

mkdir -p "$dir/artifacts"
status=0
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  work="$dir/corpus/$name"
  mkdir -p "$work"
  log="$dir/fuzz_$name.log"
  if ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$dir/artifacts/$name-" "$work" "$seeds" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    tail -n 40 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf 'fuzz %-18s %s  %s executions, %s/s\n' "$name" "$result" "${runs:-?}" "${rate:-?}"
done
exit $status
