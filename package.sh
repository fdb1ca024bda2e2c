#!/usr/bin/env bash
# Builds the Debian package: a release build in build-pkg/ (Debian's hardening flags), only the
# programs and the files they ship with, then CPack and lintian. The package lands in
# build-pkg/package/; install it with `sudo apt install ./build-pkg/package/lumetra_*.deb`.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

# The compiler and linker flags Debian builds its own packages with (fortify, stack
# protector, relro and bind-now).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

# Release, at Debian's -O2 from CXXFLAGS (CMake's -O3 adds nothing a package needs, and GCC 12
# reports false string-copy overlaps at -O3).
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DLUMETRA_WERROR=ON -DLUMETRA_BENCH=OFF >/dev/null
cmake --build build-pkg -j "$(nproc)" \
  --target lumetra lumetractl lumetra-devsim lumetrad lumetra_shipped_files
rm -f build-pkg/package/*.deb
cpack --config build-pkg/CPackConfig.cmake -B build-pkg/package
deb=$(ls build-pkg/package/lumetra_*.deb)
# lintian fails on errors; warnings and notes are shown.
lintian --info "$deb"
echo "$deb"
