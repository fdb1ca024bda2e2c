#!/usr/bin/env bash
# Installs what is missing, builds what it runs (the console, lumetractl and the device
# simulator; no tests, no benchmarks), and runs the console.
#   ./run.sh          the console on the real network
#   ./run.sh --demo   simulated devices on loopback and the console against them
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build -- lumetra lumetractl lumetra-devsim
exec scripts/run-console.sh "$@"
