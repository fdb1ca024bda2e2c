#!/usr/bin/env bash
# Draws the console's pictures offscreen against simulated devices (in the same process, on
# loopback). Without arguments: every picture of the README into docs/. With WHAT OUT.png: one
# picture (WHAT: scan, mode, routing, activity, tx-setup, rx-setup, tx-upgrade or subnets).
# UI_SCREENSHOT_GROW=WxH draws the sheet that much larger than its default size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${LUMETRA_BUILD_DIR:-$root/build-bench}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_WERROR=ON -DLUMETRA_BENCH=ON >/dev/null
cmake --build "$dir" --target ui_screenshot

draw() {
  mkdir -p "$(dirname "$2")"
  QT_QPA_PLATFORM=offscreen "$root/scripts/in-netns.sh" "$dir/bin/ui_screenshot" "$1" "$2"
  echo "wrote $2"
}

if [ $# -eq 2 ]; then
  draw "$1" "$2"
else
  draw scan "$root/docs/scan-page.png"
  draw mode "$root/docs/mode-page.png"
  draw routing "$root/docs/routing-page.png"
  draw activity "$root/docs/activity-page.png"
  draw tx-setup "$root/docs/tx-setup-page.png"
  draw rx-setup "$root/docs/rx-setup-page.png"
  draw tx-upgrade "$root/docs/upgrade-dialog.png"
  draw subnets "$root/docs/subnets-dialog.png"
fi
