#!/usr/bin/env bash
# Runs one script test through `gm run` and compares with the expectations
# written in the script itself:
#   //> text      one expected line of standard output, in order (all of it)
#   //! text      a text that must appear in standard error (the machine log)
#   //exit N      the expected exit code (default 0, or 1 when //! lines exist)
#   //args ...    extra options for gm run (e.g. --max-ms 500)
#   //env N=V     an environment variable for gm run (one per line, e.g. TZ=UTC-1)
#   //scratch     run inside a new empty folder (removed afterwards), so the
#                 script may create and delete files by relative paths
# The script sees the gm tool's path as $VELM_GM (for system.Exec).
set -uo pipefail
gm=$(realpath "$1")
script=$(realpath "$2")

expected_out=$(sed -n 's#^[[:space:]]*//> \{0,1\}##p' "$script")
mapfile -t expected_err < <(sed -n 's#^[[:space:]]*//! \{0,1\}##p' "$script")
expected_exit=$(sed -n 's#^[[:space:]]*//exit[[:space:]]*##p' "$script" | head -n1)
args=$(sed -n 's#^[[:space:]]*//args[[:space:]]*##p' "$script" | head -n1)
if [ -z "$expected_exit" ]; then
  if [ ${#expected_err[@]} -gt 0 ]; then expected_exit=1; else expected_exit=0; fi
fi

mapfile -t env_vars < <(sed -n 's#^[[:space:]]*//env[[:space:]]\{1,\}##p' "$script")
rundir=$PWD
scratch=
if grep -q '^[[:space:]]*//scratch[[:space:]]*$' "$script"; then scratch=$(mktemp -d); rundir=$scratch; fi

out=$(mktemp); err=$(mktemp)
trap 'rm -f "$out" "$err"; if [ -n "$scratch" ]; then chmod -R u+rwx "$scratch"; rm -rf "$scratch"; fi' EXIT
# shellcheck disable=SC2086
(cd "$rundir" && env VELM_GM="$gm" "${env_vars[@]}" timeout 60 "$gm" run $args "$script") >"$out" 2>"$err"
code=$?

status=0
if [ "$code" -ne "$expected_exit" ]; then
  echo "exit code $code, expected $expected_exit"; status=1
fi
# print ends its lines with CR LF; the expectations are plain lines.
actual_out=$(tr -d '\r' < "$out")
if [ "$actual_out" != "$expected_out" ]; then
  echo "standard output differs:"; diff <(echo "$expected_out") <(echo "$actual_out"); status=1
fi
for e in "${expected_err[@]}"; do
  if ! grep -qF -- "$e" "$err"; then echo "standard error lacks: $e"; status=1; fi
done
if [ $status -ne 0 ]; then echo "--- stderr"; cat "$err"; fi
exit $status
