#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds the tree without Qt (and runs
# the checks of its install tree), runs every test again under ASan+UBSan and under TSan, and
# each fuzz harness briefly. Tests run side by side, each in a network namespace of its own
# (scripts/run-test.sh). Ends with one line per stage: build and test seconds, tests, result.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

# Most tests spend their time waiting for simulated devices, not computing: four at a time
# per core keep the cores busy.
jobs=$(($(nproc) * 4))
summary=()

# stage NAME DIR TESTS [cmake arguments...]: builds DIR, then runs the ctest tests matching the
# regular expression TESTS ("" runs all of them, "-" none).
stage() {
  local name=$1 dir=$2 tests=$3
  shift 3
  local start=$SECONDS built ran names count=0 programs=0 result=passed
  if ! scripts/build.sh "$dir" "$@"; then
    result="build failed"
  fi
  built=$((SECONDS - start))
  start=$SECONDS
  if [ "$result" = passed ] && [ "$tests" != "-" ]; then
    local filter=()
    [ -n "$tests" ] && filter=(-R "$tests")
    # The tests and the programs they run (shards NAME_1..NAME_N are one program).
    names=$(ctest --test-dir "$dir" -N "${filter[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
    count=$(echo "$names" | grep -c .)
    programs=$(echo "$names" | sed 's/_[0-9]*$//' | sort -u | grep -c .)
    scripts/in-netns.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${filter[@]}" ||
      result="tests failed"
  fi
  ran=$((SECONDS - start))
  summary+=("$(printf '%-8s build %5d s   tests %5d s   %3d tests of %3d programs   %s' \
    "$name" "$built" "$ran" "$count" "$programs" "$result")")
  if [ "$result" != passed ]; then
    finish 1
  fi
}

finish() {
  echo
  printf '%s\n' "${summary[@]}"
  exit "$1"
}

stage normal build ""

# The core, lumetractl, the simulator, lumetrad, their tests and the benchmarks that need no GUI,
# built with the GUI switched off and Qt hidden from CMake: a Qt include or link creeping into
# them breaks this build. Its tests are the plain tree's tests again, so only the checks of its
# own install tree (no console in it) run. Unoptimised, without debug information: it is built
# to be checked, never run for long.
stage no-qt build-noqt "program_help_test|install_tree_test" -DLUMETRA_GUI=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_BUILD_TYPE=None

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
stage asan build-asan "" -DLUMETRA_SANITIZE=ON -DLUMETRA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

# Every test under ThreadSanitizer, the GUI tests too. The toolkit's libraries are not
# instrumented: scripts/tsan.supp silences reports from inside them (never from our code).
unset ASAN_OPTIONS LSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan.supp"
stage tsan build-tsan "" -DLUMETRA_TSAN=ON -DLUMETRA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

# Fuzzing: each libFuzzer harness of tests/fuzz (clang, build-fuzz) replays the inputs that once
# crashed it and then runs for about 20 s on its seed corpus; any crash fails the run.
# See docs/fuzzing.md.
unset TSAN_OPTIONS
start=$SECONDS
result=passed
./fuzz.sh 20 || result="crashed"
summary+=("$(printf '%-8s build+runs %5d s   %s' fuzz "$((SECONDS - start))" "$result")")
[ "$result" = passed ] || finish 1
finish 0
