# The "Input" and "Window" libraries on the real window: sizes, caption,
# mouse warping in bottom-up coordinates, a real key press, and the argument
# messages (each failing call ends only its own thread).
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e input
FPS = 60
INI
main_script <<'GM'
print("dimen", Window.GetDimen(), "full", Window.IsFullScreen(), "monitor", Window.GetMonitorDimen());
// Each of these fails with its message and ends its own thread only.
thread(function() { Window.SetTitle(5); });
thread(function() { Input.IsKeyDown(); });
thread(function() { Input.IsMouseDown(1.5); });
thread(function() { Input.SetMousePos("a"); });
thread(function() { Input.SetMousePos(1, "b"); });
thread(function() { Input.SetMousePos(1, 2, 3); });
thread(function() { Input.DidMouseWheelHit(); });
thread(function() {
  Input.SetMousePos(v2(10, 20));
  yield(); yield();
  print("mouse after v2 warp", Input.GetMousePos());
  Input.SetMousePos(30, 40.5);
  yield(); yield();
  print("mouse after number warp", Input.GetMousePos());
  Window.SetTitle("velm e2e renamed");
  print("waiting for a key");
  while (!Input.DidKeyJustGoDown("a")) { yield(); }
  print("a went down", Input.IsKeyDown("A"), Input.IsKeyDown("space"));
});
GM
start_velm
wait_line '^waiting for a key'
win=$(find_window "velm e2e renamed")
press_key "$win" a
wait_line '^a went down'
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
for line in \
  'dimen v2(320.000000, 240.000000) full 0 monitor v2(1280.000000, 720.000000) ' \
  'mouse after v2 warp v2(10.000000, 20.000000) ' \
  'mouse after number warp v2(30.000000, 40.000000) ' \
  'a went down 1 0 ' \
  'expecting param 0 as string' \
  'expecting 1 param(s)' \
  'expecting param 0 as int' \
  'expecting param 0 as vec2' \
  'expecting param 0 as float or int'; do
  grep -qxF -- "$line" <<<"$out" || fail "missing line: $line"
done
# The three-argument form fails without a message of its own: seven reports in all.
[ "$(grep -cxF '[GM Run-time Error]:' <<<"$out")" -ge 1 ] || fail "no error report"
[ "$(grep -cxF 'callstack..' <<<"$out")" -eq 7 ] || fail "expected 7 call stacks"
echo "ok"
