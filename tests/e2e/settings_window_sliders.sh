# The "GM Settings" window in the running engine, opened from the analytics
# window's "Show Settings" box and driven with the mouse through the X server:
# the sliders change the collector's work and destructs per increment (shown
# back from the machine) and the memory limits scripts read with
# sysGetDesiredMemoryUsageSoft/Hard; the hard slider's range follows the soft.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/tool_windows.bash"
make_data <<'INI'
[Window]
WindowWidth = 640
WindowHeight = 720
Title = velm e2e settings
FPS = 60
ShowAnalytics = 1
[VirtualMachine]
GC_WorkPerIncrement = 100
GC_DestructPerIncrement = 50
MemUsageSoft = 1000000
MemUsageHard = 2000000
INI
main_script < <(
  printf '%s\n' "$FIVE_FRAMES_GM"
  cat <<'GM'
// The limits as scripts see them, printed whenever they change.
thread(function() {
  last = "";
  while (true) {
    now = "limits " + sysGetDesiredMemoryUsageSoft() + " " + sysGetDesiredMemoryUsageHard();
    if (now != last) {
      print(now);
      last = now;
    }
    yield();
  }
});
print("ready");
GM
)
start_velm
wait_line '^five frames'
wait_line '^limits 1000000 2000000'
WIN=$(find_window "velm e2e settings")
away() { xdotool mousemove --window "$WIN" 630 710; }
away
shot
locate '+'
px=$LX py=$LY
click_at $((px + 3)) $((py + 6))
away
shot
locate 'Show Settings'
sx=$LX sy=$LY
click_at $((sx - 12)) $((sy + 6))
away
shot
expect_drawn 'GM Settings' 'Garbage Collector' 'GC Warnings' 'GC Full Collects' 'GC Inc Collects'

# Each slider: its label, the 150-pixel track on the next line (16 pixels
# down), the value 4 pixels right of the track. The knob's centre runs from
# 5 to 145 pixels into the track.
names=('Work Per Increment' 'Destructs Per Increment' 'Mem Usage Soft' 'Mem Usage Hard')
declare -A label_x label_y
while IFS=$'\t' read -r name at; do
  [ -n "$at" ] || fail "'$name' is not drawn"
  at=${at%% *}
  label_x[$name]=${at%,*}
  label_y[$name]=${at#*,}
done < <(python3 "$FIND_TEXT" "$WORK/shot.ppm" "$FONT" "${names[@]}")
# The four values in one pass, separated by spaces.
values() {
  local args=() name
  for name in "${names[@]}"; do args+=(--read "$((label_x[$name] + 154)),$((label_y[$name] + 16))"); done
  python3 "$FIND_TEXT" "$WORK/shot.ppm" "$FONT" "${args[@]}" | paste -sd' '
}
press_track() {  # slider name, pixels into the track
  click_at $((label_x[$1] + $2)) $((label_y[$1] + 16 + 6))
  away
}
expect_values() {
  local got
  got=$(values)
  [ "$got" = "$1" ] || fail "the sliders show '$got', not '$1' ($2)"
}
expect_values '100 50 1000000 2000000' 'from the settings file'

# Work: the middle of 1 .. 600; destructs: the left end.
press_track 'Work Per Increment' 75
press_track 'Destructs Per Increment' 5
shot
expect_values '300 1 1000000 2000000' 'work and destructs pressed'

# Soft to its right end: the hard limit. Hard then ranges over
# 2000500 .. 2200000; its middle gives 2100250.
press_track 'Mem Usage Soft' 145
wait_count 'limits 2000000 2000000 ' 1
press_track 'Mem Usage Hard' 75
wait_count 'limits 2000000 2100250 ' 1
shot
expect_values '300 1 2000000 2100250' 'the limits pressed'

escape_and_wait "$WIN"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -q 'Run-time Error' "$WORK/out" && fail "script error"
echo "ok"
