#!/usr/bin/env bash
# The gm tool's check and run -g: exact standard error and exit code of each
# case, run in a scratch folder so file names in messages are short and known.
#   gm_tool_test.sh GM
set -uo pipefail
gm=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

# Scripts the cases use.
printf 'x = 1;\nglobal f = function() { return x; };\n' >ok.gm
printf 'y = 2;\n' >ok2.gm
printf 'x = 1;\ny = ;\nz = 3;\n' >syntax.gm
printf 'a = 1;\n\n\n\nb = (;\n' >syntax5.gm
printf 'for (i = 0; i < 2; i += 1) {\n}\ncontinue;\n' >codegen.gm
printf 'continue;\nx = 1;\nbreak;\n' >two.gm
printf 'global f = function(t) {\n  return t.x + 1;\n};\nglobal g = function() {\n  return f(null);\n};\nprint("start");\ng();\nprint("not reached");\n' >runtime.gm
printf 'gml0 not a library' >broken.lib
mkdir folder.gm
"$gm" build -g runtime.gm -o runtime.lib || { echo "gm build failed"; exit 1; }

# The call stack of runtime.gm as it is logged, each entry ending in CR LF.
stack=$'\r\ncallstack..\r\n  2: f\r\n  5: g\r\n  8: __main\r\n\r\n'

# name | expected exit | expected stderr (printf %b) | command...
status=0
run_case() {
  local name=$1 code=$2 expected=$3
  shift 3
  local err actual
  err=$(timeout 30 "$@" 2>&1 >/dev/null; echo "exit=$?")
  actual=${err##*exit=}
  err=${err%exit=*}
  if [ "$actual" != "$code" ]; then
    echo "FAIL $name: exit $actual, expected $code"
    status=1
  fi
  if [ "$err" != "$expected" ]; then
    echo "FAIL $name: standard error differs"
    diff <(printf '%s' "$expected" | od -c) <(printf '%s' "$err" | od -c)
    status=1
  fi
}

nl=$'\n'
run_case "check: a clean file" 0 "" "$gm" check ok.gm
run_case "check: several clean files" 0 "" "$gm" check ok.gm ok2.gm runtime.gm
run_case "check: a parse error names file and line" 1 "syntax.gm:2: parse error$nl" "$gm" check syntax.gm
run_case "check: a later line" 1 "syntax5.gm:5: parse error$nl" "$gm" check syntax5.gm
run_case "check: a code generation error" 1 "codegen.gm:3: illegal continue statement$nl" "$gm" check codegen.gm
run_case "check: each error of a file on its own line" 1 \
  "two.gm:1: illegal continue statement${nl}two.gm:3: illegal break statement$nl" "$gm" check two.gm
run_case "check: every file is checked, in order" 1 \
  "syntax.gm:2: parse error${nl}codegen.gm:3: illegal continue statement$nl" \
  "$gm" check syntax.gm ok.gm codegen.gm
run_case "check: a missing file is a file error" 2 \
  "gm: cannot read missing.gm: No such file or directory${nl}syntax.gm:2: parse error$nl" \
  "$gm" check missing.gm syntax.gm
run_case "check: a folder is a file error" 2 "gm: cannot read folder.gm: Is a directory$nl" "$gm" check ok.gm folder.gm
run_case "check: a good library" 0 "" "$gm" check runtime.lib
run_case "check: a broken library" 1 "broken.lib: Error loading library$nl" "$gm" check broken.lib ok.gm
usage="usage: gm run [-g] [--step-ms N] [--max-ms N] [--max-string N] FILE
       gm build [-g] SOURCE -o OUT
       gm dis FILE
       gm check FILE...$nl"
run_case "check: no file" 2 "$usage" "$gm" check
run_case "check: an option" 2 "$usage" "$gm" check -x ok.gm

# Run-time errors: with -g the log names the source line and each function.
run_case "run -g: line and call stack" 1 $'getdot failed.\r\n\r\nruntime.gm(2) :   return t.x + 1;\r\n'"$stack" \
  "$gm" run -g runtime.gm
run_case "run -g: option after the file" 1 $'getdot failed.\r\n\r\nruntime.gm(2) :   return t.x + 1;\r\n'"$stack" \
  "$gm" run runtime.gm -g --max-ms 100
run_case "run -g: a library built with -g names its file" 1 \
  $'getdot failed.\r\n\r\nruntime.lib(2) :   return t.x + 1;\r\n'"$stack" "$gm" run -g runtime.lib
run_case "run: without -g nothing is named" 1 \
  $'getdot failed.\r\n\r\nunknown(0) : \r\n\r\ncallstack..\r\n  0: __unknown\r\n  0: __unknown\r\n  0: __unknown\r\n\r\n' \
  "$gm" run runtime.gm
run_case "run -g: a clean script" 0 "" "$gm" run -g ok.gm

# Standard output is the same with and without -g.
with=$("$gm" run -g runtime.gm 2>/dev/null)
without=$("$gm" run runtime.gm 2>/dev/null)
if [ "$with" != "$without" ] || [ "$(printf '%s' "$with" | tr -d '\r ')" != "start" ]; then
  echo "FAIL run -g: standard output differs: '$with' / '$without'"
  status=1
fi
exit $status
