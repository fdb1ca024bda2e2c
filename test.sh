#!/usr/bin/env bash
# Installs what is missing, builds, runs every test; then the same under ASan+UBSan.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

scripts/build.sh build
scripts/in-netns.sh ctest --test-dir build --output-on-failure

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DLUMETRA_SANITIZE=ON -DLUMETRA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
scripts/in-netns.sh ctest --test-dir build-asan --output-on-failure
