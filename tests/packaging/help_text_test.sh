#!/usr/bin/env bash
# --help and --version of each program, and its manual page against its --help.
#   help_text_test.sh BIN_DIR MAN_DIR VERSION GUI(ON|OFF)
set -uo pipefail
bin=$1 man=$2 version=$3 gui=$4
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
export QT_QPA_PLATFORM=offscreen  # the console's refusal of a bad option starts the toolkit

# program | options its --help must name | environment variables it reads | exit codes
table=(
  "lumetra|--local --mask --scan --help --version|LUMETRA_AES_KEY LUMETRA_AES_IV LUMETRA_MODE_FILE LUMETRA_QUIET_DUMPS|0 2"
  "lumetrad|--local --mask --listen --tls-cert --tls-key --insecure-http --allow-host --verbose --help --version|LUMETRA_API_TOKEN_FILE LUMETRA_API_TOKEN LUMETRA_API_HOSTS LUMETRA_API_ORIGINS LUMETRA_AES_KEY LUMETRA_AES_IV LUMETRA_MODE_FILE LUMETRA_QUIET_DUMPS|0 2"
  "lumetra-devsim|--tx --rx --first-ip --seed --demo-modes --help --version|LUMETRA_AES_KEY LUMETRA_AES_IV|0 1 2"
)

for row in "${table[@]}"; do
  IFS='|' read -r program options variables codes <<<"$row"
  if [ "$program" = lumetra ] && [ "$gui" != ON ]; then continue; fi
  exe=$bin/$program
  [ -x "$exe" ] || { fail "$program: no executable $exe"; continue; }

  help=$("$exe" --help 2>/dev/null)
  status=$?
  [ $status -eq 0 ] || fail "$program --help: exit $status"
  first=$(head -n1 <<<"$help")
  [[ $first =~ ^usage:\ $program\  ]] || fail "$program --help: first line \"$first\""
  for word in $options $variables; do
    grep -qw -- "$word" <<<"$help" || fail "$program --help does not mention $word"
  done
  exits=$(sed -n '/^Exit status:/,$p' <<<"$help")
  [ -n "$exits" ] || fail "$program --help has no exit status section"
  for code in $codes; do
    grep -qE "^  $code  " <<<"$exits" || fail "$program --help: exit code $code not described"
  done

  out=$("$exe" --version 2>/dev/null)
  status=$?
  [ $status -eq 0 ] || fail "$program --version: exit $status"
  [ "$out" = "$program $version" ] || fail "$program --version: \"$out\", not \"$program $version\""

  err=$("$exe" --no-such-option 2>&1 >/dev/null)
  status=$?
  [ $status -eq 2 ] || fail "$program --no-such-option: exit $status, not 2"
  grep -q -- "--no-such-option" <<<"$err" || fail "$program: the refusal does not name the option"
  grep -q "^usage: $program " <<<"$err" || fail "$program: no usage line after a bad option"

  # The manual page names every option and variable the help page lists.
  page=$man/$program.1
  if [ -f "$page" ]; then
    text=$(sed 's/\\f[BIRP]//g; s/\\-/-/g' "$page")
    listed=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    for word in $listed $variables; do
      grep -qw -- "$word" <<<"$text" || fail "$page does not mention $word"
    done
  else
    fail "no manual page $page"
  fi
done

# lumetractl's help text has its own tests; its manual page names every option the help lists.
help=$("$bin/lumetractl" --help) || fail "lumetractl --help failed"
text=$(sed 's/\\f[BIRP]//g; s/\\-/-/g' "$man/lumetractl.1")
for word in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u) $(grep -oE 'LUMETRA_[A-Z_]+' <<<"$help"); do
  grep -qw -- "$word" <<<"$text" || fail "$man/lumetractl.1 does not mention $word"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "help and version texts as expected"
