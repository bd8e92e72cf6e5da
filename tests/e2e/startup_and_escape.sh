# Start-up lines and caption, then Escape ends the program cleanly.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Fullscreen = 0
Title = velm e2e; escape
FPS = 60
INI
start_velm
wait_line '^initialized in [0-9]+\.[0-9]{6} secs!$'
win=$(find_window "velm e2e; escape")

grep -qx '320x240 @ 60 hz. Driver: x11' "$WORK/out" || fail "window line missing"
grep -qx 'Initializing...' "$WORK/out" || fail "Initializing... missing"
# Window line, banner, then Initializing...: in that order.
order=$(grep -n -E '^(320x240 @|Initializing\.\.\.|initialized in)' "$WORK/out" | cut -d: -f1 | tr '\n' ' ')
[ "$(echo $order | tr ' ' '\n' | sort -n | tr '\n' ' ')" = "$order" ] || fail "start-up lines out of order: $order"
[ "$(sed -n 2p "$WORK/out")" != "" ] || fail "no credit banner after the window line"
caption=$(xprop -id "$win" WM_NAME)
[ "$caption" = 'WM_NAME(STRING) = "velm e2e; escape"' ] || fail "caption was: $caption"

escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "ok"
