# The rendering types take their ids from the engine's registration order
# (the types of libraries still to come keep their places), and each
# constructor makes an object of its type.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e type ids
FPS = 60
INI
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' > "$WORK/tri.obj"
main_script <<'GM'
print("ids", typeId(Cam2d()), typeId(Cam3d()), typeId(Texture(v2(4, 4))), typeId(Gfx.LoadObjVbo("tri.obj")),
      typeId(LineGraph(0.0, 1.0, v2(10, 10))), typeId(Font("common/img/font/droid_6x13.png", 6, 13)));
print("effects", typeId(Perlin2d()), typeId(VertexShader("common/shader/particles.vp")),
      typeId(FragShader("common/shader/particles.fp")), typeId(Fbo(8, 8)), typeId(ShaderProgram()),
      typeId(CubicSpline2d()), typeId(Particles2d(4)));
GM
start_velm
wait_line '^effects '
win=$(find_window "velm e2e type ids")
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
grep -qxF 'ids 13 14 19 22 25 28 ' <<<"$out" || fail "type ids were: $(grep '^ids' <<<"$out")"
grep -qxF 'effects 15 20 21 23 24 26 27 ' <<<"$out" || fail "effect type ids were: $(grep '^effects' <<<"$out")"
grep -q 'GM Run-time Error' <<<"$out" && fail "a constructor failed"
echo "ok"
