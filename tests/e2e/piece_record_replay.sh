# A person's input recorded frame by frame and played back under a fixed
# step: the piece sees the same clicks and keys on the same frames, ends on
# the same frame (the recorded Escape) and draws the same last picture.
source "$(dirname "$0")/lib.bash"
PIECE=$WORK/replayed
mkdir -p "$PIECE"
cat > "$PIECE/main.ini" <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Fullscreen = 0
Title = replay piece
FPS = 60
ShowAnalytics = 0
INI
cat > "$PIECE/main.gm" <<'GM'
print("piece ready");
global g_cam = Cam2d();
g_cam.InitScreenSpace();
global g_clicks = 0;
global g_red = false;
global g_frame = 0;
global g_drawManager = table(Draw = function() {
  global g_frame = g_frame + 1;
  if (Input.DidMouseJustGoDown(1)) {
    global g_clicks = g_clicks + 1;
    print("click " + g_clicks + " at frame " + g_frame);
  }
  if (Input.DidKeyJustGoDown("A")) {
    global g_red = !g_red;
    print("key A at frame " + g_frame);
  }
  local p = Input.GetMousePos();
  g_cam.Begin();
  if (g_red) { Gfx.Color(1.0, 0.1, 0.1, 1.0); } else { Gfx.Color(0.1, 0.8, 0.3, 1.0); }
  Gfx.DrawRect(p, v2(20.0 + 10.0 * g_clicks, 20.0));
  g_cam.End();
});
GM

(cd "$WORK" && exec "$VELM" "$PIECE" --fixed-dt 16 --record "$WORK/input.rec" --screenshot "$WORK/recorded.png" \
   >"$WORK/out" 2>"$WORK/err") &
VELM_PID=$!
wait_line '^piece ready'
win=$(find_window "replay piece")
xdotool mousemove --window "$win" 60 60
sleep 0.3
xdotool click 1
sleep 0.3
xdotool mousemove --window "$win" 150 100
press_key "$win" a
xdotool mousemove --window "$win" 200 80
sleep 0.3
xdotool click 1
sleep 0.3
xdotool mousemove --window "$win" 230 150
sleep 0.3
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "the recorded run ended with $EXIT_CODE"
grep -E '^(click|key)' "$WORK/out" > "$WORK/recorded.events" || true
grep -q '^click 2' "$WORK/recorded.events" || fail "the recorded run did not see both clicks"
grep -q '^key A' "$WORK/recorded.events" || fail "the recorded run did not see the key"
grep -q '^E 2 1 0$' "$WORK/input.rec" || fail "no button press in the recording"
[ -f "$WORK/recorded.png" ] || fail "no picture of the recorded run"

set +e
(cd "$WORK" && timeout 60 "$VELM" "$PIECE" --fixed-dt 16 --replay "$WORK/input.rec" --screenshot "$WORK/replayed.png" \
   >"$WORK/out" 2>"$WORK/err")
EXIT_CODE=$?
set -e
[ "$EXIT_CODE" -eq 0 ] || fail "the replay ended with $EXIT_CODE (124: it did not end on the recorded Escape)"
grep -E '^(click|key)' "$WORK/out" > "$WORK/replayed.events" || true
diff "$WORK/recorded.events" "$WORK/replayed.events" || fail "the replay saw other input than the recorded run"
cmp -s "$WORK/recorded.png" "$WORK/replayed.png" || fail "the replay drew another last picture"
echo "ok"
