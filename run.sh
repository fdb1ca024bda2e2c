#!/usr/bin/env bash
# Installs what is missing, builds, and runs the console.
#   ./run.sh          the console on the real network
#   ./run.sh --demo   simulated devices on loopback and the console against them
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build -DLUMETRA_BENCH=OFF
exec scripts/run-console.sh "$@"
