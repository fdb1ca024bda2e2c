#!/usr/bin/env bash
# Installs what is missing, builds, runs every test; then the build without Qt and its tests,
# the same under ASan+UBSan and again under TSan, and each fuzz harness briefly.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

scripts/build.sh build
scripts/in-netns.sh ctest --test-dir build --output-on-failure

# --- Without Qt --------------------------------------------------------------------------------
# The core, lumetractl, the simulator, their tests and the benchmarks that need no GUI, built
# with the GUI switched off and Qt hidden from CMake: a Qt include or link creeping into them
# breaks this build.
scripts/build.sh build-noqt -DLUMETRA_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
scripts/in-netns.sh ctest --test-dir build-noqt --output-on-failure
# -----------------------------------------------------------------------------------------------

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DLUMETRA_SANITIZE=ON -DLUMETRA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
scripts/in-netns.sh ctest --test-dir build-asan --output-on-failure

# Every test under ThreadSanitizer, the GUI tests too. The toolkit's libraries are not
# instrumented: scripts/tsan.supp silences reports from inside them (never from our code).
unset ASAN_OPTIONS LSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan.supp"
scripts/build.sh build-tsan -DLUMETRA_TSAN=ON -DLUMETRA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
scripts/in-netns.sh ctest --test-dir build-tsan --output-on-failure

# Fuzzing: each libFuzzer harness of tests/fuzz (clang, build-fuzz) replays the inputs that once
# crashed it and then runs for about 20 s on its seed corpus; any crash fails the run.
# See docs/fuzzing.md.
unset TSAN_OPTIONS
./fuzz.sh 20
