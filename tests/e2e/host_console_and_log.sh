# The host's start-up lines on stdout and in LOG.txt, the fixed script step,
# g_dt, and the draw function called every frame with g_rendering set.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e host
FPS = 50
[VirtualMachine]
LogConsoleToFile = 1
GC_WorkPerIncrement = 150
GC_DestructPerIncrement = 120
MemUsageSoft = 1000000
MemUsageHard = 2000000
INI
main_script <<'GM'
print("dt is one fiftieth", g_dt == 1.0 / 50.0, "rendering", g_rendering);
global g_draws = 0;
global g_drawManager = {
  Draw = function() {
    global g_draws;
    g_draws += 1;
    if (g_draws <= 3) { print("draw", g_draws, "rendering", g_rendering); }
  },
};
thread(function() {
  print("first step", sysTime(), "rendering", g_rendering);
  yield();
  yield();
  print("draws so far", g_draws);
});
GM
start_velm
wait_line '^draws so far'
win=$(find_window "velm e2e host")
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"

out=$(tr -d '\r' < "$WORK/out")
for line in \
  '[CONSOLE] Hello Professor!' \
  '[CONSOLE] Running at 50 hz, VM Debug Mode: 0, VM Run Byte-Code: 1' \
  '[CONSOLE] GC Works Per Increment: 150, GC Destructs Per Increment: 120' \
  '[CONSOLE] Mem Usage Soft: 1000000 bytes, Mem Usage Hard: 2000000 bytes' \
  "'common/gm/Core.gm' Main thread: 1" \
  'dt is one fiftieth 1 rendering 0 ' \
  'draw 1 rendering 1 ' \
  'draw 3 rendering 1 ' \
  'first step 19 rendering 0 ' \
  'draws so far 2 ' \
  '[CONSOLE] Destructing Virtual Machine' \
  '[CONSOLE] Virtual Machine destructed!'; do
  grep -qxF -- "$line" <<<"$out" || fail "missing line: $line"
done
grep -q '^\[CONSOLE\] OpenGL version ' <<<"$out" || fail "no OpenGL description"
[ -f "$WORK/LOG.txt" ] || fail "no LOG.txt"
log=$(cat "$WORK/LOG.txt")
for line in 'Hello Professor!' 'Running at 50 hz, VM Debug Mode: 0, VM Run Byte-Code: 1' 'Virtual Machine destructed!'; do
  grep -qxF -- "$line" <<<"$log" || fail "LOG.txt lacks: $line"
done
echo "ok"
