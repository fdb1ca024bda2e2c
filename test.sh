#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds the tree without Qt (and runs
# the checks of its install tree), runs every test again under ASan+UBSan and under TSan, and
# each fuzz harness briefly. Tests run side by side, each in a network namespace of its own
# (scripts/run-test.sh), and mostly wait for simulated devices: the tests of one tree run while
# the next tree builds. Ends with one line per stage: build and test seconds, tests, result.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

# Four tests at a time per core keep the cores busy.
jobs=$(($(nproc) * 4))
# Line tables only in the debug information: enough for every backtrace and sanitizer report,
# and the optimised tree compiles in two thirds of the time.
lines_only=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_DEBUG="-g1")
summary=()
declare -A built=()
running="" running_pid=0 running_start=0

finish() {
  echo
  printf '%s\n' "${summary[@]}"
  exit "$1"
}

# build NAME DIR [cmake arguments...]
build() {
  local name=$1 dir=$2 start=$SECONDS
  shift 2
  if ! scripts/build.sh "$dir" "${lines_only[@]}" "$@"; then
    summary+=("$(printf '%-8s build %5d s   build failed' "$name" $((SECONDS - start)))")
    finish 1
  fi
  built[$name]=$((SECONDS - start))
}

# tests NAME DIR FILTER [VAR=VALUE...]: starts ctest on DIR in the background, with the tests
# matching the regular expression FILTER ("" for all) and the environment given; its output
# goes to DIR/test-run.log and is shown when the run is over (wait_tests).
tests() {
  local name=$1 dir=$2 filter=$3
  shift 3
  local args=(--test-dir "$dir" --output-on-failure -j "$jobs")
  [ -n "$filter" ] && args+=(-R "$filter")
  wait_tests
  running=$name
  running_start=$SECONDS
  echo "== $name: tests started (output in $dir/test-run.log)"
  env "$@" scripts/in-netns.sh ctest "${args[@]}" >"$dir/test-run.log" 2>&1 &
  running_pid=$!
  running_dir=$dir
  running_filter=$filter
}

# Waits for the tests started last, shows how they went and adds the stage's summary line.
wait_tests() {
  [ -n "$running" ] || return 0
  local name=$running result=passed names count programs filter=()
  running=""
  wait "$running_pid" || result="tests failed"
  # ctest's own time; the tests ran beside the next tree's build.
  local ran
  ran=$(sed -n 's/^Total Test time (real) = *\([0-9]*\).*/\1/p' "$running_dir/test-run.log")
  [ -n "$ran" ] || ran=$((SECONDS - running_start))
  if [ "$result" = passed ]; then
    grep -E "tests passed|Total Test time" "$running_dir/test-run.log" || true
  else
    echo "== $name: tests failed"
    cat "$running_dir/test-run.log"
  fi
  # The tests and the programs they run (shards NAME_1..NAME_N are one program).
  [ -n "$running_filter" ] && filter=(-R "$running_filter")
  names=$(ctest --test-dir "$running_dir" -N "${filter[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
  count=$(echo "$names" | grep -c .)
  programs=$(echo "$names" | sed 's/_[0-9]*$//' | sort -u | grep -c .)
  summary+=("$(printf '%-8s build %5d s   tests %5d s   %3d tests of %3d programs   %s' \
    "$name" "${built[$name]}" "$ran" "$count" "$programs" "$result")")
  [ "$result" = passed ] || finish 1
}

build normal build
tests normal build ""

# The core, lumetractl, the simulator, lumetrad, their tests and the benchmarks that need no GUI,
# built with the GUI switched off and Qt hidden from CMake: a Qt include or link creeping into
# them breaks this build. Its tests are the plain tree's tests again, so only the checks of its
# own install tree (no console in it) run. Unoptimised: it is built to be checked.
build no-qt build-noqt -DLUMETRA_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
  -DCMAKE_BUILD_TYPE=None
tests no-qt build-noqt "program_help_test|install_tree_test"

build asan build-asan -DLUMETRA_SANITIZE=ON -DLUMETRA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
tests asan build-asan "" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every test under ThreadSanitizer, the GUI tests too. The toolkit's libraries are not
# instrumented: scripts/tsan.supp silences reports from inside them (never from our code).
build tsan build-tsan -DLUMETRA_TSAN=ON -DLUMETRA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
tests tsan build-tsan "" TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan.supp"
# The fuzzers keep both cores busy: the last tests end first.
wait_tests

# Fuzzing: each libFuzzer harness of tests/fuzz (clang, build-fuzz) replays the inputs that once
# crashed it and then runs for about 20 s on its seed corpus; any crash fails the run.
# See docs/fuzzing.md.
start=$SECONDS
result=passed
./fuzz.sh 20 || result="crashed"
summary+=("$(printf '%-8s build and runs %5d s   %s' fuzz "$((SECONDS - start))" "$result")")
[ "$result" = passed ] || finish 1
finish 0
