# The main script's scenery under the mouse: the engine runs the default
# scene for several seconds while the pointer sweeps through the tree's crown,
# the buds and the island's grass. Touches drag the tree's tips (their
# branches stretch well beyond anything the wind does), and nothing reports an
# error on the console.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 1280
WindowHeight = 720
Fullscreen = 0
Title = velm e2e scenery
FPS = 60
ShowAnalytics = 0
INI
# The scene as shipped, and a watcher: after each scenery update, the largest
# stretch of a crown branch relative to its rest length; printed twice a second.
{ cat "$REPO/common/gm/src/main.gm"; cat <<'GM'
global g_maxStretch = 0.0;
global g_shippedStep = Step;
global Step = function(t, dt) {
  global g_maxStretch;
  g_shippedStep(t, dt);
  tree = g_isle.tree;
  for (i = 3; i < 1095; i += 1) {
    rest = tree.ConstraintRestLength(i);
    d = abs(tree.ConstraintActiveLength(i) - rest) / rest;
    if (d > g_maxStretch) { g_maxStretch = d; }
  }
};
thread(function() {
  while (true) { sleep(0.5); print("stretch " + g_maxStretch); }
});
GM
} | main_script
start_velm
wait_line '^stretch '
win=$(find_window "velm e2e scenery")
xdotool mousemove --window "$win" 40 40
sleep 1.5
baseline=$(grep '^stretch ' "$WORK/out" | tail -n1 | cut -d' ' -f2 | tr -d '\r')

# Window coordinates from the top: the island's grass is 224 to 234 above
# the bottom edge around x = 819, the tree's outer crown 253 to 303 above it.
sweep() {
  local y=$1 x
  for x in $(seq 620 12 1020); do
    xdotool mousemove --window "$win" "$x" "$y"
    sleep 0.02
  done
}
for round in 1 2; do
  sweep 431
  sweep 451
  sweep 491
  sweep 421
done
sleep 1.2
touched=$(grep '^stretch ' "$WORK/out" | tail -n1 | cut -d' ' -f2 | tr -d '\r')
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -qiE 'error' "$WORK/out" && fail "the console reported an error"
echo "crown stretch: wind only $baseline, after the sweeps $touched"
awk -v b="$baseline" -v t="$touched" 'BEGIN { exit !(b < 0.2 && t > 2 * b + 0.2) }' ||
  fail "the sweeps did not drag the tree's tips (stretch $baseline before, $touched after)"
echo "ok"
