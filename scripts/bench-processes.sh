#!/usr/bin/env bash
# Whole-process figures: the command-line console's peak RSS after a 2000-device scan.
set -euo pipefail
bin=$1
out=$(mktemp)
"$bin/lumetra-devsim" --tx 500 --rx 1500 >"$out" 2>/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do grep -q '^ready$' "$out" && break; sleep 0.1; done
"$bin/maxrss" "$out.rss" "$bin/lumetractl" --local 127.0.0.1 --mask 255.0.0.0 --json scan --time 0 \
  >"$out.json"
count=$(grep -o '"mac"' "$out.json" | wc -l)
echo "metric console_rss_after_2000_scan_kb $(cat "$out.rss") KB"
echo "metric console_scan_devices_found $count devices"
rm -f "$out.rss" "$out.json"
