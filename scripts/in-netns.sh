#!/usr/bin/env bash
# Runs a command in a private network namespace with its own loopback, when the machine
# allows it; otherwise runs it as it is. Tests then cannot collide with anything else on
# the machine's ports, and no packet can leave loopback.
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
