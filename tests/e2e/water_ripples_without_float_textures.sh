# A driver without float textures (Mesa told to hide them): the first
# WaterRipples says once why the water stays flat, no texture creation fails
# on the console, and the scripts go on touching, stepping and reading the
# state as ever.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Fullscreen = 0
Title = velm e2e flat water
FPS = 60
INI
main_script <<'GM'
global a = WaterRipples(0.5);
global b = WaterRipples(1.0);
global g_drawManager = { Draw = function() {
  a.Touch(v2(100.0, 50.0), 5.0);
  a.Draw();
  b.Draw();
  t = a.GetTex();
  global g_size = v2(t.Width(), t.Height());
} };
thread(function() { sleep(0.5); print("still drawing " + g_size.x + " " + g_size.y); });
GM
export MESA_GL_VERSION_OVERRIDE=2.1 MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_float
start_velm
wait_line '^still drawing'
win=$(find_window "velm e2e flat water")
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
grep -qx '\[CONSOLE\] OpenGL version 2.1 .*' <<<"$out" || fail "Mesa did not take the version override"
[ "$(grep -c 'WaterRipples' <<<"$out")" -eq 1 ] || fail "not one WaterRipples line: $(grep WaterRipples <<<"$out")"
grep -qxF '[CONSOLE] WaterRipples: the driver has no float textures (ARB_texture_float); the water stays flat' <<<"$out" ||
  fail "the line was: $(grep WaterRipples <<<"$out")"
grep -q 'cannot create' <<<"$out" && fail "texture creation failed on the console"
grep -q 'GM Run-time Error' <<<"$out" && fail "a script failed"
grep -qx 'still drawing 320.000000 120.000000 ' <<<"$out" || fail "GetTex gave: $(grep '^still drawing' <<<"$out")"
echo "ok"
