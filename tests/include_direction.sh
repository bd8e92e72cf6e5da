#!/usr/bin/env bash
# Every #include between folders of src/ (and from the gm tool) points down
# the layers: a folder may include only itself and the folders listed for it.
#
#   script, core                      leaves: the runtime needs no engine, the
#                                     engine utilities need no runtime
#   host                              the runtime and the utilities
#   platform                          window and input, on the host
#   render                            also reads the window (sizes, present)
#   audio                             the host only
#   gui                               draws with render, reads input
#   game                              the scenery: anything a piece can use
#   devtools                          the engine's own tool windows
#   app                               Core, the registration order, main
# Within the runtime, libraries and bindings see only its embedding API:
#   src/**/*_bind.*, src/host/bindings.*   from script/ only script/api.h
#   src/script/lib/* (but core_lib.cpp,    script/api.h and the lib folder's
#   which runs the machine's threads)      own headers
# Usage: include_direction.sh [REPO_ROOT]
set -u
shopt -s extglob
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root" || exit 2

declare -A allowed=(
  [script]=""
  [core]=""
  [host]="script core"
  [platform]="host script core"
  [render]="platform host script core"
  [audio]="host script core"
  [gui]="render platform host script core"
  [game]="gui render audio platform host script core"
  [devtools]="gui render audio platform host script core"
  [app]="devtools game gui render audio platform host script core"
)

bad=0
checked=0
check() {  # file, its folder, the folders it may include
  local file=$1 from=$2 may=$3 line target
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%/*}
    [ -d "src/$target" ] || continue  # a header beside the file, or a system one
    checked=$((checked + 1))
    [ "$target" = "$from" ] && continue
    case " $may " in *" $target "*) continue ;; esac
    echo "$file: $from may not include $target: $line"
    bad=$((bad + 1))
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file")
}

for dir in src/*/; do
  from=$(basename "$dir")
  if [ -z "${allowed[$from]+set}" ]; then
    echo "src/$from: a folder with no place in the layers (add it to this test)"
    bad=$((bad + 1))
    continue
  fi
  while IFS= read -r -d '' file; do
    check "$file" "$from" "${allowed[$from]}"
  done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.y' \) -print0)
done
# The gm tool runs scripts without a window: the runtime only.
while IFS= read -r -d '' file; do
  check "$file" tools "script"
done < <(find tools/gm -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# Files that reach the runtime through api.h: file, the script/ headers it
# may include (a pattern), their description.
check_api() {
  local file=$1 may=$2 what=$3 line target
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%\"*}
    checked=$((checked + 1))
    # shellcheck disable=SC2053
    [[ $target == $may ]] && continue
    echo "$file: may include from script/ only $what: $line"
    bad=$((bad + 1))
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"script/' "$file")
}
while IFS= read -r -d '' file; do
  check_api "$file" "script/api.h" "script/api.h"
done < <(find src -type f \( -name '*_bind.h' -o -name '*_bind.cpp' -o -path 'src/host/bindings.*' \) -print0)
while IFS= read -r -d '' file; do
  [ "$file" = src/script/lib/core_lib.cpp ] && continue
  check_api "$file" "script/@(api.h|lib/*)" "script/api.h and script/lib/"
done < <(find src/script/lib -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$checked" -eq 0 ]; then
  echo "no include between folders found: is $root the repository?"
  exit 1
fi
echo "$checked includes between folders checked, $bad against the layers"
[ "$bad" -eq 0 ]
