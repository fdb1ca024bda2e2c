#!/usr/bin/env bash
# `cmake --install` into a scratch root: the files it holds, the menu entry, the icons, the
# manual pages, and the installed programs running from there.
#   install_tree_test.sh BUILD_DIR VERSION GUI(ON|OFF)
set -euo pipefail
build=$1 version=$2 gui=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/expected_files.sh"
for tool in desktop-file-validate file man gzip; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=/opt/lumetra-test
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

DESTDIR=$root cmake --install "$build" --prefix "$prefix" >/dev/null
tree=$root$prefix

found=$(cd "$tree" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if ! diff <(expected_files "$gui") <(echo "$found") >"$root/diff"; then
  fail "installed files differ from the expected list (< expected, > installed):"
  cat "$root/diff"
fi

for p in lumetractl lumetra-devsim lumetrad $([ "$gui" = ON ] && echo lumetra); do
  [ -x "$tree/bin/$p" ] || fail "bin/$p is not executable"
  page=$tree/share/man/man1/$p.1.gz
  gzip -t "$page" || fail "$page is not gzip data"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man reports for $p.1: $warnings"
  man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "$p.1 has no NAME section"
done

# The installed programs run from the install tree.
for p in lumetractl lumetra-devsim lumetrad; do
  out=$("$tree/bin/$p" --version) || fail "installed $p --version failed"
  [ "$out" = "$p $version" ] || fail "installed $p --version: \"$out\""
done

# The bash completion is the one the installed tool makes, and bash reads it and completes
# the commands with it.
completion=$tree/share/bash-completion/completions/lumetractl
if [ -f "$completion" ]; then
  cmp -s "$completion" <("$tree/bin/lumetractl" --completion bash) ||
    fail "the installed completion is not what lumetractl --completion bash prints"
  words=$(bash -c '. "$1"; COMP_WORDS=(lumetractl fa); COMP_CWORD=1; _lumetractl; echo "${COMPREPLY[*]}"' _ "$completion") ||
    fail "bash cannot run the completion"
  [ "$words" = factory-reset ] || fail "the completion of \"lumetractl fa\" is \"$words\""
fi

if [ "$gui" = ON ]; then
  desktop=$tree/share/applications/lumetra.desktop
  desktop-file-validate "$desktop" || fail "lumetra.desktop does not validate"
  grep -qx "Exec=lumetra" "$desktop" || fail "the menu entry does not start lumetra"
  grep -qx "Icon=lumetra" "$desktop" || fail "the menu entry does not name the icon"
  out=$(QT_QPA_PLATFORM=offscreen "$tree/bin/lumetra" --version) || fail "installed lumetra --version failed"
  [ "$out" = "lumetra $version" ] || fail "installed lumetra --version: \"$out\""
  for side in 16 32 48 64 128 256; do
    png=$tree/share/icons/hicolor/${side}x${side}/apps/lumetra.png
    file -b "$png" | grep -q "PNG image data, $side x $side," || fail "$png: $(file -b "$png")"
  done
  file -b "$tree/share/icons/hicolor/scalable/apps/lumetra.svg" | grep -q "SVG" ||
    fail "the scalable icon is no SVG"
fi

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install tree as expected: $(echo "$found" | wc -l) files"
