# The "Gui" library in the running engine: a script's tool window takes a
# real click on its button, real typing into its text input, and a drag of
# its title bar, all through the X server.
# It needs the engine to create the GUI, register "Gui" and end the GUI's
# frame in its loop; it goes to tests/e2e/ with that wiring.
lib="$(dirname "$0")/lib.bash"
[ -f "$lib" ] || lib="$PWD/tests/e2e/lib.bash"
source "$lib"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 300
Title = velm e2e gui
FPS = 60
INI
# The window "e2e" at (20, 250) bottom-up, 200 x 150: in X coordinates its
# title bar spans y 50..74, the button "Press" x 26..62, y 81..99, and the
# text box x 26..176, y 119..135.
main_script <<'GM'
global g_text = "";
global g_clicks = 0;
global g_drawManager = {
  Draw = function() {
    Gfx.ClearColor(v3(0.1, 0.1, 0.2));
    Gfx.Clear(0x4100);
    Gui.Begin("e2e", 20, 250, 200, 150);
    if (Gui.Button("Press")) {
      global g_clicks = g_clicks + 1;
      print("clicked", g_clicks);
    }
    t = Gui.TextInput("", g_text);
    if (t != g_text) {
      global g_text = t;
      print("text [" + t + "]");
    }
    Gui.End();
  },
};
print("ready");
GM
start_velm
wait_line '^ready'
win=$(find_window "velm e2e gui")
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"

# Each mouse state is held for several frames.
click_at() {
  xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3
  xdotool mousedown 1; sleep 0.3
  xdotool mouseup 1; sleep 0.3
}

click_at 40 90
wait_line '^clicked 1 '

click_at 60 127
xdotool type --delay 150 'hi there'
wait_line '^text \[hi there\] '
# Held long enough for a frame to see the key down (the editing keys are
# read from the key state, not from the event).
xdotool keydown BackSpace; sleep 0.3; xdotool keyup BackSpace
wait_line '^text \[hi ther\] '
xdotool key Return; sleep 0.3

# Drag the title bar 100 right and 20 up; the button follows.
xdotool mousemove --window "$win" 100 60; sleep 0.3
xdotool mousedown 1; sleep 0.3
xdotool mousemove --window "$win" 150 50; sleep 0.3
xdotool mousemove --window "$win" 200 40; sleep 0.3
xdotool mouseup 1; sleep 0.3
click_at 140 70
wait_line '^clicked 2 '
click_at 40 90  # where the button was: nothing there now

escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
# Enter is not passed on, the old place of the button got no click, and no
# script error was reported.
[ "$(grep -c '^clicked' <<<"$out")" -eq 2 ] || fail "expected exactly two clicks"
[ "$(grep -c '^text' <<<"$out")" -eq 9 ] || fail "expected one text line per edit"
grep -q 'Run-time Error' <<<"$out" && fail "script error"
echo "ok"
