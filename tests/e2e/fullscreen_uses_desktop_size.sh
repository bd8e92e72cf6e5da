# "Fullscreen" 1 replaces the configured size by the desktop's (Xvfb: 1280x720).
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 800
WindowHeight = 600
Fullscreen = 1
Title = velm e2e full
FPS = 30
INI
start_velm
wait_line '^initialized in'
win=$(find_window "velm e2e full")
grep -qx '1280x720 @ 30 hz. Driver: x11' "$WORK/out" || fail "window line should show the desktop size"
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "ok"
