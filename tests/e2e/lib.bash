# Shared helpers of the end-to-end tests: each test runs build/bin/velm in a
# scratch copy of the run-time data, so it can use its own settings file.
# Arguments of every test: VELM_BINARY CLOSE_WINDOW_BINARY GM_BINARY
set -euo pipefail

VELM=$1
CLOSE_WINDOW=$2
GM=$3
REPO=$PWD
[ -n "${DISPLAY:-}" ] || { echo "e2e tests need DISPLAY (run them through ./test)"; exit 1; }

WORK=$(mktemp -d)
VELM_PID=
cleanup() {
  [ -n "$VELM_PID" ] && kill -9 "$VELM_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$WORK/out" 2>/dev/null || true; echo "--- stderr"; cat "$WORK/err" 2>/dev/null || true; exit 1; }

# Lays out the data folders (the engine's and the game's, which the main
# script draws on); settings lines on stdin replace main.ini.
make_data() {
  cp -r "$REPO/common" "$WORK/common"
  cp -r "$REPO/game" "$WORK/game"
  if [ ! -t 0 ]; then cat > "$WORK/common/ini/main.ini"; fi
}

# Compiles the script on stdin into the scratch copy's common/gm/Core.gm.
main_script() {
  cat > "$WORK/main.gm"
  "$GM" build "$WORK/main.gm" -o "$WORK/common/gm/Core.gm" || fail "main script does not compile"
}

start_velm() {
  (cd "$WORK" && exec "$VELM" >"$WORK/out" 2>"$WORK/err") &
  VELM_PID=$!
}

# Waits for the top-level window with this exact caption; prints its id.
# Call it once start-up has finished: SDL replaces its top-level window when
# it sets an OpenGL video mode, so an id found earlier can go stale.
find_window() {
  local title=$1 id=
  for _ in $(seq 1 100); do
    id=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$VELM_PID" 2>/dev/null || fail "velm exited before its window appeared"
    sleep 0.1
  done
  fail "no window titled '$title' appeared"
}

# Waits up to $1 seconds for velm to exit; sets EXIT_CODE.
wait_exit() {
  local limit=$1
  for _ in $(seq 1 $((limit * 20))); do
    if ! kill -0 "$VELM_PID" 2>/dev/null; then
      set +e; wait "$VELM_PID"; EXIT_CODE=$?; set -e
      VELM_PID=
      return 0
    fi
    sleep 0.05
  done
  fail "velm still running after ${limit}s"
}

# Waits until stdout holds a line matching the pattern.
wait_line() {
  for _ in $(seq 1 150); do
    grep -q -E "$1" "$WORK/out" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line matching '$1' on stdout"
}

# A real key press through the X server (SDL reads its key state from there).
# Held long enough for a frame to see it down, even when frames are slow.
press_key() {
  local win=$1 key=$2
  xdotool mousemove --window "$win" 20 20
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  xdotool keydown "$key"
  sleep 0.5
  xdotool keyup "$key"
}

# Holds Escape down until velm exits (or $2 seconds pass); sets EXIT_CODE.
escape_and_wait() {
  local win=$1 limit=${2:-10}
  xdotool mousemove --window "$win" 20 20
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  xdotool keydown Escape
  wait_exit "$limit"
  xdotool keyup Escape
}
