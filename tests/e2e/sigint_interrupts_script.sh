# Ctrl+C (SIGINT) in the running engine: it stops the script thread that spins,
# reported at the next frame as a run-time error with its call stack, and
# the engine keeps drawing frames (a console command runs afterwards); a
# console command that spins fails as any failed command and the next one
# runs. With no script running, SIGINT ends the engine as Escape does.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/tool_windows.bash"
make_data <<'INI'
[Window]
WindowWidth = 480
WindowHeight = 360
Title = velm e2e interrupt
FPS = 60
INI
main_script < <(
  cat <<'GM'
Console.Enable(1);
global g_spin = 0;
thread(function() {
  global g_spin;
  while (g_spin == 0) { yield(); }
  print("spinning");
  global g_x = 1;
  while (g_x) { g_x = 1; }
});
GM
  printf '%s\n' "$FIVE_FRAMES_GM"
)
start_velm
wait_line '^five frames'
WIN=$(find_window "velm e2e interrupt")
xdotool mousemove --window "$WIN" 470 350
xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
sleep 0.3
command() {
  xdotool type --delay 60 "$1"
  xdotool key Return
}

# A spinning thread of the main script: stopped by SIGINT, frames go on.
command 'global g_spin = 1;'
wait_line '^spinning'
kill -INT "$VELM_PID"
wait_line '^script interrupted'
out=$(tr -d '\r' < "$WORK/out")
grep -A1 -xF '[GM Run-time Error]:' <<<"$out" | grep -qxF 'script interrupted' || fail "no error after the banner"
grep -qxF 'callstack..' <<<"$out" || fail "no call stack"
command 'print(6*7);'
wait_count '42 ' 1

# A spinning console command: SIGINT stops it, the console goes on. The
# wait keeps this SIGINT from being a second one within two seconds, which
# would end the engine; the print says the command runs.
sleep 2.2
command 'print("looping"); while (1) {}'
wait_line '^looping'
kill -INT "$VELM_PID"
wait_count '[CONSOLE] Error: Command Failed' 1
command 'print(6*8);'
wait_count '48 ' 1
kill -0 "$VELM_PID" 2>/dev/null || fail "velm ended on an interrupt"

# Nothing runs: SIGINT ends the engine, cleanly.
sleep 2.2  # past the two seconds in which a second SIGINT ends it anyway
kill -INT "$VELM_PID"
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -qF 'Virtual Machine destructed!' "$WORK/out" || fail "the machine was not destroyed"
echo "ok"
