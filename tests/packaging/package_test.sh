#!/usr/bin/env bash
# The Debian package of a built tree: CPack with its dependencies worked out from the
# programs, the files it holds, its control fields, and lintian without errors.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/expected_files.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$out"/lumetra_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb in $out"; exit 1; }
deb=${debs[0]}

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
if ! diff <(expected_files ON) <(echo "$files") >"$out/diff"; then
  fail "package files differ from the expected list (< expected, > packaged):"
  cat "$out/diff"
fi
dpkg-deb -c "$deb" | awk '{print $2}' | grep -vqx "root/root" &&
  fail "files not owned by root/root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lumetra ] || fail "Package: $(field Package)"
[ -n "$(field Section)" ] || fail "no Section"
[[ $(field Maintainer) =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
for lib in libc6 libqt6widgets6 libqt6svg6 libssl3; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# Errors fail; warnings are printed.
if ! lintian --fail-on error "$deb" >"$out/lintian.log" 2>&1; then
  fail "lintian:"
fi
grep -E "^[EW]:" "$out/lintian.log" || true

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "package as expected: $(basename "$deb"), $(echo "$files" | wc -l) files"
