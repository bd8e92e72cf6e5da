# A flood of pointer motion does not hold up other input. After 300 moves, a
# key tapped (pressed and released at once) together with the last move is
# seen within two frames of the pointer's arrival; after 300 more, a close
# request sent right behind the last move ends the program within ten frames
# (a separate process sends it). Taking one event a frame, the tap was never
# seen and the close waited behind a full queue for over a hundred frames.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e burst
FPS = 60
INI
# Frames are counted from the one in which the pointer reaches the end of a
# flood: (300, 200) from the top before the tap, (300, 100) before the close.
main_script <<'GM'
global g_frame = 0;
global g_tapArrival = -1;
global g_closeArrival = -1;
global g_drawManager = {
  Draw = function() {
    global g_frame;
    global g_tapArrival;
    global g_closeArrival;
    g_frame += 1;
    pos = Input.GetMousePos();
    if (g_tapArrival < 0 and pos.x == 300.0 and pos.y == 40.0) { g_tapArrival = g_frame; }
    if (g_closeArrival < 0 and pos.x == 300.0 and pos.y == 140.0) { g_closeArrival = g_frame; }
    if (Input.DidKeyJustGoDown("a")) { print("tap seen", g_frame - g_tapArrival, "frames after the pointer arrived"); }
    if (g_closeArrival >= 0) { print("frame", g_frame - g_closeArrival, "after the pointer arrived"); }
  },
};
print("ready");
GM
start_velm
wait_line '^ready'
win=$(find_window "velm e2e burst")
xdotool mousemove --window "$win" 10 10
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"

# No move of a flood reaches x 300. Moves go 20 to an xdotool run, so a frame
# sees a few dozen at most: well under the 128 events SDL's queue holds.
flood() {
  local i j args
  for i in $(seq 0 14); do
    args=()
    for j in $(seq 1 20); do
      args+=(mousemove --window "$win" $((10 + (i * 20 + j) % 280)) $((10 + (i * 20 + j) * 7 % 200)))
    done
    xdotool "${args[@]}"
  done
}
flood
xdotool mousemove --window "$win" 300 200 key --delay 0 a
wait_line '^tap seen'

flood
xdotool mousemove --window "$win" 300 100
"$CLOSE_WINDOW" "$win"
wait_exit 20
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"

out=$(tr -d '\r' < "$WORK/out")
taps=$(grep -c '^tap seen' <<<"$out" || true)
[ "$taps" -eq 1 ] || fail "the tap was seen $taps times"
tap=$(grep '^tap seen' <<<"$out" | awk '{print $3}')
[ "$tap" -ge 0 ] && [ "$tap" -le 2 ] || fail "tap seen $tap frames after the pointer arrived"
last=$(grep '^frame .* after the pointer arrived' <<<"$out" | tail -n1 | awk '{print $2}')
[ -n "$last" ] || fail "the pointer never reached the end of the second flood"
[ "$last" -le 10 ] || fail "close request taken $last frames after the pointer arrived"
echo "ok: tap after $tap frames, last frame $last frames after the close"
