#!/usr/bin/env bash
# Builds an optimised tree with only the benchmarks and the programs they run, then runs every
# benchmark; each prints `metric NAME VALUE UNIT`.
set -euo pipefail
cd "$(dirname "$0")"
benches=(cipher_bench roundtrip_bench firmware_bench scan_bench remote_scan_bench devsim_bench
         mode_apply_bench bulk_upgrade_bench ui_bench setup_ui_bench matrix_bench activity_bench
         api_bench api_load_bench api_event_bench api_abuse_bench api_upload_bench
         status_sweep_bench)
# Programs the benchmarks and scripts/bench-processes.sh start as whole processes.
programs=(lumetractl lumetra-devsim lumetrad maxrss)
scripts/install-deps.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_BENCH=ON -- \
  "${benches[@]}" "${programs[@]}"
for b in "${benches[@]}"; do
  scripts/in-netns.sh "build-bench/bin/$b" 2>/dev/null | grep '^metric ' || {
    echo "benchmark $b failed" >&2
    exit 1
  }
done
# The browser console in headless Chromium (skipped when Chromium is not installed).
if command -v chromium >/dev/null && command -v chromedriver >/dev/null; then
  scripts/in-netns.sh python3 bench/panel_bench.py build-bench/bin 2>/dev/null | grep '^metric ' || {
    echo "benchmark panel_bench.py failed" >&2
    exit 1
  }
fi
if [ -x scripts/bench-processes.sh ]; then
  scripts/in-netns.sh scripts/bench-processes.sh build-bench/bin
fi
