#!/usr/bin/env bash
# Draws the console's sheet offscreen after a scan of simulated devices (in the same process,
# on loopback) and saves it as docs/scan-page.png (or the path given); then the Tx upgrade
# dialog in the middle of a transfer as docs/upgrade-dialog.png (or the second path given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/scan-page.png}
upgrade_out=${2:-$root/docs/upgrade-dialog.png}
dir=${LUMETRA_BUILD_DIR:-$root/build-bench}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_WERROR=ON -DLUMETRA_BENCH=ON >/dev/null
cmake --build "$dir" --target ui_screenshot
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen "$root/scripts/in-netns.sh" "$dir/bin/ui_screenshot" "$out"
echo "wrote $out"
QT_QPA_PLATFORM=offscreen "$root/scripts/in-netns.sh" "$dir/bin/ui_screenshot" --upgrade "$upgrade_out"
echo "wrote $upgrade_out"
