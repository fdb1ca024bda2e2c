#!/usr/bin/env bash
# Fault soak under ASan, UBSan and LSan: builds only the soak program into
# build-soak/ and runs it in a private network namespace. Arguments go to the soak:
#   scripts/fault-soak.sh [--requests N] [--devices N] [--seed S] [--faulty PERCENT] [--allowance MS]
# Exit status 0 only when nothing crashed, nothing leaked, no request waited past its limit
# and no request succeeded without an answer from its device. Not part of test.sh or CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${LUMETRA_SOAK_DIR:-$root/build-soak}

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_WERROR=ON \
  -DLUMETRA_SANITIZE=ON >/dev/null
cmake --build "$dir" --target fault_soak

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
status=0
"$root/scripts/in-netns.sh" "$dir/bin/fault_soak" "$@" || status=$?
echo "fault-soak: exit status $status after $(($(date +%s) - start)) s" \
  "(0: no crash, no leak, no request past its limit, no success without an answer)"
exit "$status"
