# The main scene played with for over ten seconds: the pointer wanders over
# the sky, the sea, the island and the tool window, clicks on the water and
# drags a slider. The scene keeps drawing frames, the moves and clicks ring
# the water, the slider changes its value, and nothing reports an error on
# the console or on stderr.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 1280
WindowHeight = 720
Fullscreen = 0
Title = velm e2e scene
FPS = 60
ShowAnalytics = 0
INI
# The scene as shipped, with drops by themselves turned off, and a watcher
# counting the drops the pointer makes; printed twice a second.
{ cat "$REPO/common/gm/src/main.gm"; cat <<'GM'
g_tune.drops = 0;
global g_pointerDrops = 0;
global g_shippedDrop = Drop;
global Drop = function(p, size) {
  global g_pointerDrops;
  if (p.y > 2.0 and p.y < g_horizon - 2.0) { g_pointerDrops += 1; }
  g_shippedDrop(p, size);
};
thread(function() {
  while (true) { sleep(0.5); print("scene " + g_frame + " " + g_pointerDrops + " " + g_tune.wind); }
});
GM
} | main_script
start_velm
wait_line '^scene '
win=$(find_window "velm e2e scene")
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
start=$(date +%s)
first_frame=$(grep '^scene ' "$WORK/out" | tail -n1 | cut -d' ' -f2 | tr -d '\r')

# Window coordinates from the top: the sky above 460, the sea below it, the
# island around x = 819, the tool window's top-right corner at (1240, 80).
wander() {
  local x y
  for x in $(seq 60 40 1220); do
    y=$(( 120 + (x * 7) % 560 ))
    xdotool mousemove --window "$win" "$x" "$y"
    sleep 0.03
  done
}
# Presses go through the X test extension, as a person's would.
click_at() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.2
}
while [ $(( $(date +%s) - start )) -lt 11 ]; do
  wander
  click_at 300 620
  click_at 640 560
  click_at 1000 690
  click_at 820 440  # the tree's crown
  click_at 300 200  # the sky
done
# The "wind" slider's bar: press on its knob, drag right, let go.
xdotool mousemove --window "$win" 1095 133
sleep 0.3
xdotool mousedown 1
sleep 0.3
for x in $(seq 1110 20 1170); do
  xdotool mousemove --window "$win" "$x" 133
  sleep 0.3
done
xdotool mouseup 1
sleep 1.2
last=$(grep '^scene ' "$WORK/out" | tail -n1 | tr -d '\r')
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -qiE 'error|cannot|not built' "$WORK/out" && fail "the console reported an error"
grep -viE '^ALSA lib|^AL lib' "$WORK/err" | grep -qiE 'error|cannot' && fail "stderr reported an error"
read -r _ frame drops wind <<<"$last"
echo "frames $first_frame..$frame, pointer drops $drops, wind $wind"
[ "$frame" -gt $(( first_frame + 100 )) ] || fail "the scene stopped drawing (frames $first_frame..$frame)"
[ "$drops" -gt 10 ] || fail "the pointer rang the water only $drops times"
awk -v w="$wind" 'BEGIN { exit !(w > 1.2) }' || fail "dragging the wind slider left it at $wind"
echo "ok"
