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

# Two example modes for the demo network: in LUMETRA_MODE_FILE when it is set, else in a
# mode file of this run only.
mode_dir=
if [ -z "${LUMETRA_MODE_FILE:-}" ]; then
  mode_dir=$(mktemp -d)
  export LUMETRA_MODE_FILE=$mode_dir/XMLTEST.XML
fi
sim_out=$(mktemp)
"$bin/lumetra-devsim" --demo-modes "$LUMETRA_MODE_FILE" >"$sim_out" &
sim=$!
cleanup() {
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  rm -f "$sim_out"
  if [ -n "$mode_dir" ]; then rm -rf "$mode_dir"; fi
}
trap cleanup EXIT
for _ in $(seq 100); do
  grep -q '^ready$' "$sim_out" && break
  kill -0 "$sim" 2>/dev/null || { echo "the device simulator did not start" >&2; exit 1; }
  sleep 0.1
done

echo "HTTP API instead of the console: $bin/lumetra-devsim --demo-modes \"\$LUMETRA_MODE_FILE\" & $bin/lumetrad --local 127.0.0.1 --mask 255.0.0.0   (panel: http://127.0.0.1:8080/)"
[ -x "$bin/lumetrad" ] || echo "(lumetrad is not built yet: cmake --build $(dirname "$bin") --target lumetrad)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/lumetra" ]; then
  # --scan: the newcomer sees the demo's devices at once.
  "$bin/lumetra" --local 127.0.0.1 --mask 255.0.0.0 --scan "$@"
else
  echo "No display: scanning the demo network with lumetractl instead of opening the console."
  "$bin/lumetractl" --local 127.0.0.1 --mask 255.0.0.0 scan
  echo "Stored modes (lumetractl modes apply NAME sends one):"
  "$bin/lumetractl" modes
fi
