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
main_script <<'GM'
global g_drawManager = {
  Draw = function() {
    Gfx.ClearColor(v3(0.1, 0.1, 0.2));
    Gfx.Clear(0x4100);
  },
};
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
start_velm
wait_line '^ready'
wait_line '^limits 1000000 2000000'
WIN=$(find_window "velm e2e settings")
away() { xdotool mousemove --window "$WIN" 630 710; }
away
shot
read -r px py < <(locate '+')
click_at $((px + 3)) $((py + 6))
away
shot
read -r sx sy < <(locate 'Show Settings')
click_at $((sx - 12)) $((sy + 6))
away
shot
expect_drawn 'GM Settings' 'Garbage Collector' 'GC Warnings' 'GC Full Collects' 'GC Inc Collects'

# Each slider: its label, the 150-pixel track on the next line (16 pixels
# down), the value 4 pixels right of the track. The knob's centre runs from
# 5 to 145 pixels into the track.
declare -A label_x label_y
for name in 'Work Per Increment' 'Destructs Per Increment' 'Mem Usage Soft' 'Mem Usage Hard'; do
  read -r x y < <(locate "$name")
  label_x[$name]=$x
  label_y[$name]=$y
done
value_of() { read_text $((label_x[$1] + 154)) $((label_y[$1] + 16)); }
press_track() {  # slider name, pixels into the track
  click_at $((label_x[$1] + $2)) $((label_y[$1] + 16 + 6))
  away
}
[ "$(value_of 'Work Per Increment')" = 100 ] || fail "work shows '$(value_of 'Work Per Increment')'"
[ "$(value_of 'Destructs Per Increment')" = 50 ] || fail "destructs show '$(value_of 'Destructs Per Increment')'"
[ "$(value_of 'Mem Usage Soft')" = 1000000 ] || fail "soft shows '$(value_of 'Mem Usage Soft')'"
[ "$(value_of 'Mem Usage Hard')" = 2000000 ] || fail "hard shows '$(value_of 'Mem Usage Hard')'"

# Work: the middle of 1 .. 600; destructs: the left end.
press_track 'Work Per Increment' 75
press_track 'Destructs Per Increment' 5
shot
[ "$(value_of 'Work Per Increment')" = 300 ] || fail "work after the press: '$(value_of 'Work Per Increment')'"
[ "$(value_of 'Destructs Per Increment')" = 1 ] || fail "destructs after the press: '$(value_of 'Destructs Per Increment')'"

# Soft to its right end: the hard limit. Hard then ranges over
# 2000500 .. 2200000; its middle gives 2100250.
press_track 'Mem Usage Soft' 145
wait_count 'limits 2000000 2000000 ' 1
press_track 'Mem Usage Hard' 75
wait_count 'limits 2000000 2100250 ' 1
shot
[ "$(value_of 'Mem Usage Soft')" = 2000000 ] || fail "soft shows '$(value_of 'Mem Usage Soft')'"
[ "$(value_of 'Mem Usage Hard')" = 2100250 ] || fail "hard shows '$(value_of 'Mem Usage Hard')'"

escape_and_wait "$WIN"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -q 'Run-time Error' "$WORK/out" && fail "script error"
echo "ok"
