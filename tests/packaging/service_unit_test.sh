#!/usr/bin/env bash
# lumetrad's systemd unit as installed: systemd-analyze verify finds nothing wrong with it (its
# program and manual page looked up in the install tree), it is sandboxed, reads its settings
# and token as the manual page says, and the install enables nothing. Prints the unit's
# `systemd-analyze security` exposure.
#   service_unit_test.sh BUILD_DIR
# Exit 77 (skipped) only when systemd-analyze cannot verify even a minimal unit here.
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "FAIL: systemd-analyze is missing (scripts/install-deps.sh)"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Can systemd-analyze run in this sandbox at all?
mkdir -p "$root/probe"
printf '[Service]\nExecStart=/bin/true\n' >"$root/probe/probe.service"
if ! probe=$(systemd-analyze verify --man=no "$root/probe/probe.service" 2>&1); then
  echo "SKIP: systemd-analyze cannot verify a minimal unit in this environment: $probe"
  exit 77
fi

prefix=/opt/lumetra-test
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >/dev/null
tree=$root$prefix
unit=$tree/lib/systemd/system/lumetrad.service
[ -f "$unit" ] || { echo "FAIL: no unit at lib/systemd/system/lumetrad.service"; exit 1; }
grep -qx "ExecStart=$prefix/bin/lumetrad \$LUMETRAD_OPTIONS" "$unit" ||
  fail "ExecStart does not start the installed lumetrad: $(grep ExecStart "$unit")"

# Verified with the program where this scratch install put it.
mkdir -p "$root/check"
sed "s|^ExecStart=$prefix/|ExecStart=$tree/|" "$unit" >"$root/check/lumetrad.service"
if ! out=$(cd "$root/check" && MANPATH=$tree/share/man systemd-analyze verify lumetrad.service 2>&1); then
  fail "systemd-analyze verify: $out"
elif [ -n "$out" ]; then
  fail "systemd-analyze verify warns: $out"
fi

for setting in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes \
  PrivateTmp=yes PrivateDevices=yes CapabilityBoundingSet= AmbientCapabilities= \
  "RestrictAddressFamilies=AF_INET AF_NETLINK AF_UNIX" EnvironmentFile=-/etc/default/lumetrad \
  LoadCredential=lumetrad-token RestartPreventExitStatus=2 WantedBy=multi-user.target; do
  grep -qxF -- "$setting" "$unit" || fail "the unit does not set $setting"
done
# The token comes from a file or a credential, never from the unit's environment.
grep -q "LUMETRA_API_TOKEN=" "$unit" && fail "the unit puts a token in the environment"
# Not enabled: the install holds no links into a .wants directory.
found=$(cd "$tree" && find . -path '*.wants*' | head -n1)
[ -z "$found" ] || fail "the install enables the unit: $found"

exposure=$(systemd-analyze security --offline=yes "$root/check/lumetrad.service" 2>&1 |
  grep -o "Overall exposure level for lumetrad.service: [0-9.]*" || true)
echo "${exposure:-no exposure level from systemd-analyze security}"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "lumetrad.service verified"
