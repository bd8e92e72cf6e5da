# Settings values that cannot be used say so, naming the key: an unreadable
# window size stops the start; a frame rate of 0 runs at 60 with a warning, and
# script time moves on (it stood still at 0 before).
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = abc
WindowHeight = 240
Title = velm e2e settings
FPS = 60
INI
set +e
(cd "$WORK" && timeout 20 env PATH=/nonexistent "$VELM" >"$WORK/out" 2>"$WORK/err")
code=$?
set -e
[ "$code" -eq 1 ] || fail "unreadable width: exit status $code, expected 1"
grep -qx 'velm cannot start: common/ini/main.ini: \[Window\] WindowWidth = "abc" is not a number' "$WORK/err" \
  || fail "unreadable width: no message naming the key"

make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e settings
FPS = 0
Fullscreen = maybe
[VirtualMachine]
GC_WorkPerIncrement = 99999999999999
INI
main_script <<'GM'
print("dt " + g_dt);
thread(function() { sleep(0.5); print("half a second of script time"); });
GM
start_velm
wait_line '^initialized in'
wait_line '^half a second of script time'
win=$(find_window "velm e2e settings")
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -qx 'Warning: common/ini/main.ini: \[Window\] Fullscreen = "maybe" is not a number; using off' "$WORK/out" \
  || fail "no warning for Fullscreen"
grep -qx '\[CONSOLE\] Warning: common/ini/main.ini: \[Window\] FPS = "0" is out of range (1 to 1000); using 60' \
  "$WORK/out" || fail "no warning for FPS"
grep -qx '\[CONSOLE\] Warning: common/ini/main.ini: \[VirtualMachine\] GC_WorkPerIncrement = "99999999999999" is out of range; using 16000' \
  "$WORK/out" || fail "no warning for GC_WorkPerIncrement"
grep -qx '\[CONSOLE\] Running at 60 hz, VM Debug Mode: 0, VM Run Byte-Code: 1' "$WORK/out" || fail "not running at 60"
grep -qx '\[CONSOLE\] GC Works Per Increment: 16000, GC Destructs Per Increment: 0' "$WORK/out" \
  || fail "the collector setting was not replaced"
grep -q '^dt 0.016667\b' "$WORK/out" || fail "g_dt is not 1/60"
echo "ok"
