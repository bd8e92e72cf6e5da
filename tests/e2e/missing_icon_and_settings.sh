# No icon file and keys missing from the settings: start-up goes on.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 200
WindowHeight = 150
Title = velm e2e bare
INI
rm -f "$WORK/common/img/icon.bmp"
start_velm
wait_line '^initialized in'
win=$(find_window "velm e2e bare")
grep -qx '200x150 @ 0 hz. Driver: x11' "$WORK/out" || fail "window line missing"
"$CLOSE_WINDOW" "$win"
wait_exit 3
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "ok"
