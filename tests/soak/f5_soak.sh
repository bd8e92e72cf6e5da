#!/usr/bin/env bash
# F5 soak: restarts the script machine RESTARTS times (default 1000) through
# real key presses, headless under Xvfb, with a given main script, and
# reports resident memory after restart 10 and after the last one, and the
# OpenGL objects alive (counted by GL itself, VELM_GL_CENSUS) before each
# restart and at exit. Not part of ./test: it takes minutes.
#
#   tools/with-xvfb bash tests/soak/f5_soak.sh build/bin/velm build/bin/gm default|every [RESTARTS]
#
# "default" runs the shipped common/gm/Core.gm; "every" runs
# tests/soak/every_type.gm, which makes an object of every script type.
# Fails when memory after the last restart is more than 5% above that after
# the tenth, when the GL objects alive before the last restart differ from
# those before the tenth, or when GL objects are still alive at exit.
set -euo pipefail
VELM=$(realpath "$1")
GM=$(realpath "$2")
VARIANT=${3:-default}
RESTARTS=${4:-1000}
REPO=$(cd "$(dirname "$0")/../.." && pwd)
[ -n "${DISPLAY:-}" ] || { echo "the soak needs DISPLAY (run it through tools/with-xvfb)"; exit 2; }
[ "$RESTARTS" -ge 10 ] || { echo "at least 10 restarts"; exit 2; }

WORK=$(mktemp -d)
PID=
cleanup() {
  [ -n "$PID" ] && kill -9 "$PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; tail -n 30 "$WORK/out" 2>/dev/null || true; exit 1; }

cp -r "$REPO/common" "$WORK/common"
printf '[Window]\nWindowWidth = 320\nWindowHeight = 240\nTitle = velm soak\nFPS = 60\n' > "$WORK/common/ini/main.ini"
case $VARIANT in
  default) ;;
  every)
    printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' > "$WORK/soak_tri.obj"
    cp "$REPO/game/shoal/snd/treeRustling.ogg" "$WORK/soak_sound.ogg"
    "$GM" build -g "$REPO/tests/soak/every_type.gm" -o "$WORK/common/gm/Core.gm" ;;
  *) echo "variant is default or every"; exit 2 ;;
esac

(cd "$WORK" && VELM_GL_CENSUS=1 PATH=/nonexistent exec "$VELM" >"$WORK/out" 2>"$WORK/err") &
PID=$!

completed() { grep -c '^\[CONSOLE\] Restarting Virtual Machine complete!' "$WORK/out" 2>/dev/null || true; }
# Resident and peak resident memory in kB.
memory() { awk '/^VmRSS:/ {r=$2} /^VmHWM:/ {h=$2} END {print r, h}' "/proc/$PID/status"; }

for _ in $(seq 1 300); do
  grep -q "Main thread: " "$WORK/out" 2>/dev/null && break
  kill -0 "$PID" 2>/dev/null || fail "velm exited at start"
  sleep 0.1
done
win=
for _ in $(seq 1 100); do
  win=$(xdotool search --name '^velm soak$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no window"
xdotool mousemove --window "$win" 20 20
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"

start=$(date +%s)
for i in $(seq 1 "$RESTARTS"); do
  xdotool keydown F5
  sleep 0.04
  xdotool keyup F5
  for _ in $(seq 1 1000); do
    [ "$(completed)" -ge "$i" ] && break
    kill -0 "$PID" 2>/dev/null || fail "velm exited during restart $i"
    sleep 0.01
  done
  [ "$(completed)" -ge "$i" ] || fail "restart $i did not complete"
  [ "$i" -eq 10 ] && read -r rss10 hwm10 < <(memory)
  if [ $((i % 100)) -eq 0 ]; then echo "restart $i: rss/peak kB $(memory)"; fi
done
# A few frames after the last restart, like after the tenth.
sleep 0.5
read -r rssN hwmN < <(memory)
seconds=$(( $(date +%s) - start ))

xdotool keydown Escape
for _ in $(seq 1 200); do kill -0 "$PID" 2>/dev/null || break; sleep 0.05; done
xdotool keyup Escape
kill -0 "$PID" 2>/dev/null && fail "velm did not exit on Escape"
set +e; wait "$PID"; code=$?; set -e; PID=
[ "$code" -eq 0 ] || fail "exit status $code"

out=$(tr -d '\r' < "$WORK/out")
[ "$(grep -c '^\[CONSOLE\] Restarting Virtual Machine complete!' <<<"$out")" -eq "$RESTARTS" ] \
  || fail "more restarts than keys pressed"
errors=$(grep -c 'GM Run-time Error' <<<"$out" || true)
census=$(grep '^GL objects before restart: ' <<<"$out" | sed 's/^GL objects before restart: //')
gl10=$(sed -n 10p <<<"$census")
glN=$(sed -n "${RESTARTS}p" <<<"$census")
glExit=$(grep '^GL objects at exit: ' <<<"$out" | sed 's/^GL objects at exit: //')
growth=$(awk -v a="$rss10" -v b="$rssN" 'BEGIN {printf "%.2f", (b - a) * 100.0 / a}')
peakGrowth=$(awk -v a="$hwm10" -v b="$hwmN" 'BEGIN {printf "%.2f", (b - a) * 100.0 / a}')

echo "variant $VARIANT: $RESTARTS restarts in ${seconds}s, run-time error reports: $errors"
echo "resident kB after restart 10: $rss10 (peak $hwm10); after restart $RESTARTS: $rssN (peak $hwmN)"
echo "growth: resident $growth%, peak $peakGrowth%"
echo "GL objects before restart 10:  $gl10"
echo "GL objects before restart $RESTARTS: $glN"
echo "GL objects at exit: $glExit"

status=0
awk -v g="$growth" 'BEGIN {exit !(g > 5.0)}' && { echo "FAIL: resident memory grew by $growth%"; status=1; }
awk -v g="$peakGrowth" 'BEGIN {exit !(g > 5.0)}' && { echo "FAIL: peak memory grew by $peakGrowth%"; status=1; }
# The highest name may differ (GL hands out names as it likes); the counts may not.
strip() { sed 's/, highest name [0-9]*$//' <<<"$1"; }
# The count looks at names up to 65536: it is sound only below that.
highest=$(sed 's/.*highest name //' <<<"$glN")
[ "$highest" -lt 60000 ] || { echo "FAIL: GL names reach $highest, past what the count looks at"; status=1; }
[ "$(strip "$gl10")" = "$(strip "$glN")" ] || { echo "FAIL: GL objects before restart 10 and $RESTARTS differ"; status=1; }
grep -qE '^textures 0, buffers 0, programs 0, shaders 0, framebuffers 0, renderbuffers 0, ' <<<"$glExit" \
  || { echo "FAIL: GL objects alive at exit"; status=1; }
[ "$status" -eq 0 ] && echo "soak ok"
exit $status
