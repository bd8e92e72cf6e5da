# Counts from a script that no frame could draw (a Maya plane of 1e9 cells,
# circles and splines of 2^31-1 segments) are held to their bounds, so frames
# go on and Escape ends the program; a texture GL cannot make says so on the
# console and claims no size.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e draw counts
FPS = 60
INI
main_script <<'GM'
global g_draws = 0;
huge = Texture(v2(100000, 100000));
print("huge texture", huge.Width(), huge.Height());
global g_drawManager = {
  Draw = function() {
    global g_draws;
    Gfx.DrawMayaPlane(1.0e9);
    Gfx.DrawCircle(v2(0, 0), 0.5, 2147483647);
    Gfx.DrawCircleWire(v2(0, 0), 0.5, 2147483647);
    Gfx.DrawArc(v2(0, 0), 0.5, 0.0, 3.0, 2147483647);
    Gfx.DrawDonut(v2(0, 0), 0.5, 0.1, 2147483647);
    Gfx.DrawSpline(v2(0, 0), v2(1, 0), v2(1, 1), v2(0, 1), 0.0, 1.0, 2147483647);
    g_draws += 1;
    if (g_draws == 3) { print("three frames drawn"); }
  },
};
GM
start_velm
wait_line '^three frames drawn'
win=$(find_window "velm e2e draw counts")
escape_and_wait "$win" 20
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
grep -qx '\[CONSOLE\] Texture: cannot create a 100000x100000 texture: sizes run from 1 to [0-9]*' <<<"$out" \
  || fail "no console line for the texture"
grep -qxF 'huge texture 0 0 ' <<<"$out" || fail "the texture claims a size"
echo "ok"
