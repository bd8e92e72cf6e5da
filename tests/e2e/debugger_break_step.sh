# The script debugger in the running engine with DebugMode = 1: a script
# thread that calls debug() stops; its windows appear over the frozen last
# frame (tinted blue); "Step Over", clicked through the X server, moves the
# line the call stack shows on by one; Pause continues and the thread prints
# its next line.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/tool_windows.bash"
make_data <<'INI'
[Window]
WindowWidth = 800
WindowHeight = 600
Title = velm e2e debugger
FPS = 60
[VirtualMachine]
DebugMode = 1
INI
# Built with its debug information and source, as the build makes Core.gm.
cat > "$WORK/main.gm" <<'GM'
global g_frames = 0;
global g_drawManager = {
  Draw = function() {
    Gfx.ClearColor(v3(0.0, 0.8, 0.0));
    Gfx.Clear(0x4100);
    global g_frames;
    g_frames += 1;
  },
};
thread(function() {
  while (g_frames < 20) { yield(); }
  print("before debug");
  debug();
  global g_step = 1;
  g_step = 2;
  print("after debug " + g_step);
});
GM
"$GM" build -g "$WORK/main.gm" -o "$WORK/common/gm/Core.gm" || fail "main script does not compile"
start_velm
wait_line '^before debug'
wait_line 'Begin debugger session'
grep -q 'VM Debug Mode: 1, VM Run Byte-Code: 1' "$WORK/out" || fail "start-up line without debug mode"
WIN=$(find_window "velm e2e debugger")
away() { xdotool mousemove --window "$WIN" 100 60; }
away
# The first frame of the session may still be on its way on a loaded machine.
for _ in $(seq 1 20); do
  shot
  [ -n "$(python3 "$FIND_TEXT" "$WORK/shot.ppm" "$FONT" 'Threads Viewer' | cut -f2)" ] && break
done
expect_drawn 'Source Code: common/gm/Core.gm' 'Continue' 'Step Into' 'Step Over' 'Step Out' 'Kill Thread' \
  'Call Stack' 'Variables' 'Show Functions' 'Thread Info' 'Threads Viewer' 'g_step = 1;'

# The frozen frame (green) under a blue tint at 0.15, where no window is.
px=$(convert "$WORK/shot.ppm" -format '%[fx:int(255*p{100,60}.r)] %[fx:int(255*p{100,60}.g)] %[fx:int(255*p{100,60}.b)]' info:)
read -r r g b <<<"$px"
[ "$r" -le 8 ] && [ "$g" -ge 160 ] && [ "$g" -le 186 ] && [ "$b" -ge 30 ] && [ "$b" -le 46 ] ||
  fail "backdrop pixel is not the green frame tinted blue: $px"

# The innermost frame's button: ">> [0] __unknown() - common/gm/Core.gm (LINE)".
# Sets LINE (in this shell, so a failure ends the test).
frame_line() {
  locate '>> [0] __unknown() - common/gm/Core.gm ('
  local text
  # The cells after the 40 characters of that text.
  text=$(read_text $((LX + 40 * 6)) "$LY")
  [[ "$text" =~ ^([0-9]+)\) ]] || fail "no line in '$text'"
  LINE=${BASH_REMATCH[1]}
}
frame_line
line=$LINE
[ "$line" -eq 14 ] || fail "stopped at line $line, not 14"
! grep -q '^after debug' "$WORK/out" || fail "the thread ran on while held"

locate 'Step Over'
click_at $((LX + 3)) $((LY + 6))
away
for _ in $(seq 1 20); do
  shot
  frame_line
  [ "$LINE" -eq 14 ] || break
done
line=$LINE
[ "$line" -eq 15 ] || fail "Step Over went to line $line, not 15"
! grep -q '^after debug' "$WORK/out" || fail "the thread ran on after one step"

# Pause continues: the thread prints its next line and the session ends.
press_key "$WIN" Pause
wait_line '^after debug 2'
wait_line 'End debugger session'
away
shot
expect_not_drawn 'Threads Viewer' 'Step Over'
escape_and_wait "$WIN"
[ "$EXIT_CODE" -eq 0 ] || fail "exit status $EXIT_CODE"
echo PASS
