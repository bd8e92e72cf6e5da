# The "Gui" library's slider, check box and minimise button in the running
# engine, driven through the X server: dragging the slider's knob changes its
# value, a click toggles the check box, and a minimised window shows no body
# (a click where the check box was does nothing).
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 300
Title = velm e2e gui widgets
FPS = 60
INI
# The window "w" at (20, 280) bottom-up, 200 x 150: in X coordinates its
# title bar spans y 20..44 with the minimise button at its right end, the
# slider's track x 25..175 around y 73, the check box around (34, 89).
main_script <<'GM'
global g_value = 0.0;
global g_checked = 0;
global g_drawManager = {
  Draw = function() {
    Gfx.ClearColor(v3(0.1, 0.1, 0.2));
    Gfx.Clear(0x4100);
    Gui.Begin("w", 20, 280, 200, 150);
    v = Gui.SliderFloat("s", g_value, 0.0, 100.0);
    if (v != g_value) {
      global g_value = v;
      print("value", v.Int());
    }
    c = Gui.CheckBox("c", g_checked);
    if (c != g_checked) {
      global g_checked = c;
      print("checked", c);
    }
    Gui.End();
  },
};
print("ready");
GM
start_velm
wait_line '^ready'
win=$(find_window "velm e2e gui widgets")
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"

click_at() {
  xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3
  xdotool mousedown 1; sleep 0.3
  xdotool mouseup 1; sleep 0.3
}

# Drag the knob from the track's left end most of the way right.
xdotool mousemove --window "$win" 30 73; sleep 0.3
xdotool mousedown 1; sleep 0.3
xdotool mousemove --window "$win" 80 73; sleep 0.3
xdotool mousemove --window "$win" 140 73; sleep 0.3
xdotool mouseup 1; sleep 0.3
wait_line '^value '

click_at 34 89
wait_line '^checked 1 '
click_at 34 89
wait_line '^checked 0 '

# Minimise: the body goes, so the check box can no longer be clicked.
click_at 211 32
sleep 0.3
click_at 34 89
sleep 0.5

escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
last=$(grep '^value ' <<<"$out" | tail -n 1 | awk '{print $2}')
[ -n "$last" ] && [ "$last" -ge 40 ] && [ "$last" -le 100 ] || fail "slider value after the drag: '$last'"
[ "$(grep -c '^checked' <<<"$out")" -eq 2 ] || fail "the check box toggled $(grep -c '^checked' <<<"$out") times, not 2"
grep -q 'Run-time Error' <<<"$out" && fail "script error"
echo "ok (slider at $last)"
