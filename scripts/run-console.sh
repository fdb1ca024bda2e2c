#!/usr/bin/env bash
# Runs the built console. With --demo: starts simulated devices on loopback first and
# points the console (or, without a display, lumetractl) at them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${LUMETRA_BIN:-$root/build/bin}

if [ "${1:-}" != "--demo" ]; then
  exec "$bin/lumetra" "$@"
fi
shift

sim_out=$(mktemp)
"$bin/lumetra-devsim" >"$sim_out" &
sim=$!
cleanup() { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$sim_out"; }
trap cleanup EXIT
for _ in $(seq 100); do
  grep -q '^ready$' "$sim_out" && break
  kill -0 "$sim" 2>/dev/null || { echo "the device simulator did not start" >&2; exit 1; }
  sleep 0.1
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/lumetra" ]; then
  "$bin/lumetra" --local 127.0.0.1 --mask 255.0.0.0 "$@"
else
  echo "No display: scanning the demo network with lumetractl instead of opening the console."
  "$bin/lumetractl" --local 127.0.0.1 --mask 255.0.0.0 scan
fi
