#!/usr/bin/env bash
# Builds the libFuzzer harnesses (tests/fuzz) with clang in build-fuzz and runs each for SECONDS
# (default 60) on a scratch copy of its seed corpus, after replaying its kept crash inputs
# (tests/fuzz/regressions/<harness>/). Prints executions and crashes per harness; exits non-zero
# when any harness crashed. New crash inputs are left in build-fuzz/crashes/<harness>/.
#   ./fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
seconds=${1:-60}
shift || true
harnesses=(reply_assembly receive_path query_reply unicast_replies mode_file site_file)
[ $# -gt 0 ] && harnesses=("$@")

scripts/install-deps.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMETRA_WERROR=ON -DLUMETRA_FUZZ=ON -DLUMETRA_BENCH=OFF -DLUMETRA_GUI=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${harnesses[@]/#/fuzz_}"

# Inputs up to this size; a receive buffer plus the bytes that steer the split.
declare -A maxlen=([reply_assembly]=4096 [receive_path]=4096 [query_reply]=1024
                   [unicast_replies]=2048 [mode_file]=4096 [site_file]=4096)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# One harness: replay, then the timed run. Writes its summary line to $scratch/$h.summary and
# fails when it crashed.
fuzz_one() {
  local h=$1 bin=build-fuzz/bin/fuzz_$1 crashes=0 rc runs
  # Inputs that once crashed must run clean.
  local regressions=tests/fuzz/regressions/$h
  if compgen -G "$regressions/*" >/dev/null; then
    if ! "$bin" "$regressions"/* >"$scratch/$h.replay.log" 2>&1; then
      echo "== $h: a regression input fails again:"
      tail -40 "$scratch/$h.replay.log"
      crashes=$((crashes + 1))
    fi
  fi
  mkdir -p "$scratch/corpus/$h" "build-fuzz/crashes/$h"
  cp tests/fuzz/corpus/$h/* "$scratch/corpus/$h/"
  set +e
  "$bin" -max_total_time="$seconds" -max_len="${maxlen[$h]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$root/build-fuzz/crashes/$h/" \
    "$scratch/corpus/$h" >"$scratch/$h.log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$h.log" | tail -1)
  if [ "$rc" -ne 0 ]; then
    crashes=$((crashes + 1))
    echo "== $h crashed (exit $rc):"
    grep -E "^==[0-9]+==ERROR|runtime error|broken rule|Test unit written|deadly signal|timeout" \
      "$scratch/$h.log" | head -20
  fi
  printf '%-16s executions %10s   crashes %d\n' "$h" "${runs:-?}" "$crashes" >"$scratch/$h.summary"
  [ "$crashes" -eq 0 ]
}

# As many harnesses at once as there are cores; each runs single-threaded.
failed=0
running=0
for h in "${harnesses[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$h" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
for h in "${harnesses[@]}"; do
  cat "$scratch/$h.summary" 2>/dev/null || echo "$h: no summary"
done
exit "$failed"
