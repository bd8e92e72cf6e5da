# A command far longer than the console's box, typed through the X server at a
# steady pace, runs whole: every character stays where it was typed while the
# view scrolls (the character typed as the line first overflowed used to land
# at its very end, and the command failed).
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/tool_windows.bash"
make_data <<'INI'
[Window]
WindowWidth = 480
WindowHeight = 360
Title = velm e2e long command
FPS = 60
INI
main_script < <(
  echo 'Console.Enable(1);'
  printf '%s\n' "$FIVE_FRAMES_GM"
)
start_velm
wait_line '^five frames'
WIN=$(find_window "velm e2e long command")
xdotool mousemove --window "$WIN" 470 350
xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
sleep 0.3

# 2000 characters: print("long <1985 letters and digits>");
payload=$(python3 -c 'import string; a = string.ascii_letters + string.digits; print("".join(a[(i * 7) % len(a)] for i in range(1985)))')
cmd="print(\"long $payload\");"
[ "${#cmd}" -eq 2000 ] || fail "the command is ${#cmd} characters, not 2000"
# The engine takes one window event a frame (a key's press and release are
# two): 40 ms a character stays behind 60 frames a second.
xdotool type --delay 40 "$cmd"
xdotool key Return
for _ in $(seq 1 200); do
  grep -q '^long ' "$WORK/out" && break
  kill -0 "$VELM_PID" 2>/dev/null || fail "velm exited"
  sleep 0.5
done
line=$(grep -a '^long ' "$WORK/out" | head -n1 | tr -d '\r' | sed 's/ *$//')
[ "$line" = "long $payload" ] || { echo "typed:   long $payload"; echo "printed: $line"; fail "the printed text differs from what was typed"; }
grep -q 'GM Run-time Error\|Command Failed' "$WORK/out" && fail "the command failed"
escape_and_wait "$WIN"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "ok"
