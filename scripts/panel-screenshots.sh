#!/usr/bin/env bash
# Draws the browser console's pages at desktop and phone width in headless Chromium against
# simulated devices on loopback, into docs/ (or the folder given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${LUMETRA_BUILD_DIR:-$root/build}
out=${1:-$root/docs}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_WERROR=ON >/dev/null
cmake --build "$dir" -j 6 --target lumetrad lumetra-devsim
"$root/scripts/in-netns.sh" python3 "$root/scripts/panel_screenshots.py" "$dir/bin" "$out"
