#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libssl-dev libgtest-dev libgmock-dev
          qt6-base-dev libgl-dev libpugixml-dev iproute2 util-linux fonts-dejavu-core
          clang-14 libclang-rt-14-dev
          nlohmann-json3-dev)
# Build speed: the compiler cache and the faster linker (CMake uses them when they are there).
packages+=(ccache mold)
# lumetrad: HTTP server, the browser for the panel's test, and the API document's conversion
# from YAML at build time.
packages+=(libcpp-httplib-dev chromium chromium-driver python3 python3-yaml)
# The console's icon (QtSvg); install rules, the Debian package and their checks: icon PNGs
# drawn at build time, manual pages, the menu entry, CPack's dependency list, lintian.
packages+=(qt6-svg-dev librsvg2-bin gzip man-db groff-base desktop-file-utils file dpkg-dev
           lintian)
# lumetrad's systemd unit is checked with systemd-analyze.
packages+=(systemd)
# GUI tests that need a real window system: an X server of their own, and key presses
# through it.
packages+=(xvfb xdotool)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
