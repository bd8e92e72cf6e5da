# The window manager's close request ends the program cleanly.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e close
FPS = 60
INI
start_velm
wait_line '^initialized in'
win=$(find_window "velm e2e close")
"$CLOSE_WINDOW" "$win"
wait_exit 10  # a sanitized build shuts the scene down slowly
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "ok"
