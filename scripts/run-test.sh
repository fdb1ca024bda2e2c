#!/usr/bin/env bash
# Runs one test program as ctest runs every test: in a network namespace of its own
# (scripts/in-netns.sh: the tests use fixed loopback ports, so tests in separate namespaces can
# run side by side) and with a temporary folder of its own (TMPDIR, and TEST_TMPDIR for
# GoogleTest), removed afterwards.
#   scripts/run-test.sh PROGRAM [ARGUMENTS...]
# A test program can still be run alone without it, as before.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumetra-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch TEST_TMPDIR=$scratch
"$(dirname "$0")/in-netns.sh" "$@"
