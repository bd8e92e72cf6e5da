# A run-time error in a script thread is reported at the next frame under
# "[GM Run-time Error]:" with its call stack; the rest goes on. A draw
# manager whose Draw is not a function draws nothing and breaks nothing.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e error
FPS = 60
INI
main_script <<'GM'
global g_drawManager = { Draw = 5 };
global broken = function() { x = null; x.y = 1; };
thread(function() { yield(); broken(); });
thread(function() { sleep(0.2); print("still running"); });
GM
start_velm
wait_line '^still running'
win=$(find_window "velm e2e error")
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
grep -qxF '[CONSOLE] #############################' <<<"$out" || fail "no error banner"
grep -A1 -xF '[GM Run-time Error]:' <<<"$out" | grep -qxF 'setdot failed.' || fail "no error message after the banner"
grep -qxF 'callstack..' <<<"$out" || fail "no call stack"
grep -qxF '  0: __unknown' <<<"$out" || fail "no call stack entry"
echo "ok"
