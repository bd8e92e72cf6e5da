# The frame analytics window in the running engine: with "ShowAnalytics" 1 it
# opens minimised at the top-left corner; expanded (its "+" clicked) it shows
# the frame times, the host's and the sound system's sections; "Show Graphs"
# opens "Main Analytics". With "ShowAnalytics" 2 nothing of it is drawn.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/tool_windows.bash"
settings() {
  cat <<INI
[Window]
WindowWidth = 640
WindowHeight = 720
Title = velm e2e analytics
FPS = 60
ShowAnalytics = $1
INI
}
settings 1 | make_data
main_script < <(
  printf '%s\n' "$FIVE_FRAMES_GM"
  cat <<'GM'
print("ready");
GM
)
start_velm
wait_line '^five frames'
WIN=$(find_window "velm e2e analytics")
xdotool mousemove --window "$WIN" 630 710
shot
# Minimised: the title bar at the top-left corner (5 pixels in), no body.
locate 'Analytics'
tx=$LX ty=$LY
[ "$tx" -eq 11 ] && [ "$ty" -eq 11 ] || fail "title text at $tx,$ty, not 11,11"
title=$(convert "$WORK/shot.ppm" -format '%[fx:int(255*p{8,8}.r)] %[fx:int(255*p{8,8}.g)] %[fx:int(255*p{8,8}.b)]' info:)
read -r r g b <<<"$title"
[ "$g" -gt "$r" ] && [ "$g" -gt "$b" ] && [ "$g" -gt 60 ] || fail "title bar pixel is not green: $title"
expect_not_drawn 'Total' 'Show Graphs'

locate '+'
px=$LX py=$LY
click_at $((px + 3)) $((py + 6))
xdotool mousemove --window "$WIN" 630 710
shot
expect_drawn 'Total' 'Update' 'Render' 'GPU' 'Show Graphs' 'GM' 'Mem Usage (Bytes)' 'Num Threads' 'Show Settings' \
  'FMOD' 'Num Sounds' 'Channels' 'DSP' 'Stream' 'Geometry'
expect_not_drawn 'Main Analytics'
# The GPU bar shows 0: its value sits on the bar under its label.
locate 'GPU'
gx=$LX gy=$LY
[ "$(read_text $((gx + 2)) $((gy + 18)))" = "0.000000" ] || fail "GPU bar reads '$(read_text $((gx + 2)) $((gy + 18)))'"

# "Show Graphs": its box is left of the label.
locate 'Show Graphs'
sx=$LX sy=$LY
click_at $((sx - 12)) $((sy + 6))
xdotool mousemove --window "$WIN" 630 710
shot
expect_drawn 'Main Analytics'
# Expanded once, it stays expanded.
expect_drawn 'Total' 'Show Settings'
escape_and_wait "$WIN"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"

# Only exactly 1 shows the window.
settings 2 > "$WORK/common/ini/main.ini"
start_velm
wait_line '^five frames'
WIN=$(find_window "velm e2e analytics")
shot
expect_not_drawn 'Analytics'
escape_and_wait "$WIN"
echo "ok"
