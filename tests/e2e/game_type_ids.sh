# The game's types take their ids after the engine's (Waves 29 to
# InterestCurve 37), each making objects of its id, and the engine's ids stay
# where they were.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e game type ids
FPS = 60
INI
main_script <<'GM'
print("engine", typeId(Cam2d()), typeId(Cam3d()), typeId(Perlin2d()), typeId(Particles2d(4)),
      typeId(Font("common/img/font/droid_6x13.png", 6, 13)));
print("game", typeId(Island(v2(30.0, 20.0), 5.0, 10.0)), typeId(Tree()), typeId(TreeBud()));
print("water", typeId(Waves()), typeId(WaterRipples(0.5)));
print("solver", hermiteCubicSolver(v2(0.0, 0.0), v2(1.0, 1.0), v2(1.0, 1.0), v2(1.0, 1.0), 0.5));
thread(function() { particlesPushAway(Tree(), v2(0.0, 0.0), 1.0); });
print("sky", typeId(Aurora()), typeId(Stars(10, v2(0.0, 0.0), v2(1.0, 1.0))), typeId(Lantern()), typeId(InterestCurve()));
thread(function() { sleep(0.3); print("done"); });
GM
start_velm
wait_line '^done'
win=$(find_window "velm e2e game type ids")
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
grep -qxF 'engine 13 14 15 27 28 ' <<<"$out" || fail "engine type ids were: $(grep '^engine' <<<"$out")"
grep -qxF 'game 30 31 32 ' <<<"$out" || fail "game type ids were: $(grep '^game' <<<"$out")"
grep -qxF 'water 29 34 ' <<<"$out" || fail "Waves and WaterRipples ids were: $(grep '^water' <<<"$out")"
grep -qxF 'solver 0.5 ' <<<"$out" || fail "hermiteCubicSolver gave: $(grep '^solver' <<<"$out")"
grep -qF 'expecting param 0 as user type 27' <<<"$out" || fail "particlesPushAway did not name Particles2d's id"
grep -qxF 'sky 33 35 36 37 ' <<<"$out" || fail "Aurora, Stars, Lantern and InterestCurve ids were: $(grep '^sky' <<<"$out")"
! grep -qF 'not built yet' <<<"$out" || fail "a placeholder is left: $(grep -F 'not built yet' <<<"$out")"
echo "ok"
