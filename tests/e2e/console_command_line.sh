# The console window's command line in the running engine, typed through the
# X server: a command is echoed and runs (its print on stdout, a returned value
# as a console line, both in the window); a syntax error is reported and the
# engine goes on; UP brings the last command back; after F5 the console works.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/tool_windows.bash"
make_data <<'INI'
[Window]
WindowWidth = 480
WindowHeight = 360
Title = velm e2e console
FPS = 60
INI
main_script < <(
  cat <<'GM'
Console.Enable(1);
GM
  printf '%s\n' "$FIVE_FRAMES_GM"
  cat <<'GM'
print("ready");
GM
)
start_velm
# The console window exists (and has the keyboard) before anything is typed.
wait_line '^five frames'
WIN=$(find_window "velm e2e console")
# No click: the command line has the keyboard from the window's first frame.
xdotool mousemove --window "$WIN" 470 350
xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
sleep 0.3

command() {
  xdotool type --delay 60 "$1"
  xdotool key Return
}

command 'print(6*7);'
wait_count '[CONSOLE] > print(6*7);' 1
wait_count '42 ' 1
command 'return 6*7;'
wait_count '[CONSOLE] 42' 1
shot
expect_drawn '> print(6*7);' '> return 6*7;' 'Console'
# The returned value's line is right under its command's echo.
locate '> return 6*7;'
ex=$LX ey=$LY
[ "$(read_text "$ex" $((ey + 16)))" = "42" ] || fail "no 42 under '> return 6*7;'"

# A syntax error: reported at the next frame, and the engine goes on.
command '1+'
wait_line '^\[GM Run-time Error\]:'
command 'print(1+1);'
wait_count '2 ' 1

# UP recalls the last command onto the line; Enter runs it again.
xdotool key Up
shot
# Once as the echo, once on the command line. The emptied line left the
# caret at 0, where its blinking "_" may cover the "p".
n=$(python3 "$FIND_TEXT" "$WORK/shot.ppm" "$FONT" 'rint(1+1);' | cut -f2 | wc -w)
[ "$n" -eq 2 ] || fail "'print(1+1);' drawn $n times after UP, not 2"
xdotool key Return
wait_count '[CONSOLE] > print(1+1);' 2
wait_count '2 ' 2

# F5: the machine restarts; the console (and its history) still works.
press_key "$WIN" F5
wait_line 'Restarting Virtual Machine complete!'
wait_count 'five frames ' 2
xdotool mousemove --window "$WIN" 470 350
sleep 0.3
command 'print(3*3);'
wait_count '9 ' 1
xdotool key Up
xdotool key Return
wait_count '9 ' 2
shot
expect_drawn '> print(3*3);'

escape_and_wait "$WIN"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
# The compile error came after its echo, and the failed line ran nothing.
grep -A2 -xF '[CONSOLE] > 1+' <<<"$out" | grep -qxF '[CONSOLE] #############################' ||
  fail "the syntax error is not reported after its echo"
grep -qxF '[CONSOLE] Error: Command Failed' <<<"$out" && fail "a compile error is not a failed command"
echo "ok"
