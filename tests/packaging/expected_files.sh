# The files an install holds, relative to its prefix, sorted: expected_files GUI(ON|OFF).
# Sourced by the install and package tests.
expected_files() {
  local programs=(lumetractl lumetra-devsim lumetrad)
  [ "$1" = ON ] && programs+=(lumetra)
  {
    for p in "${programs[@]}"; do
      echo "bin/$p"
      echo "share/man/man1/$p.1.gz"
    done
    echo lib/systemd/system/lumetrad.service
    echo share/bash-completion/completions/lumetractl
    echo share/doc/lumetra/copyright
    echo share/doc/lumetra/changelog.gz
    if [ "$1" = ON ]; then
      echo share/applications/lumetra.desktop
      echo share/icons/hicolor/scalable/apps/lumetra.svg
      for side in 16 32 48 64 128 256; do
        echo "share/icons/hicolor/${side}x${side}/apps/lumetra.png"
      done
    fi
  } | LC_ALL=C sort
}
