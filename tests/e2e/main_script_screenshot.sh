# The main script's picture: started with g_stopAtFrame set, the show stands
# still on frame 150; the window then must match the stored reference within
# a small tolerance (the 5% fuzz absorbs rounding, the pixel budget a few
# antialiased edges). With VELM_UPDATE_REFERENCE=1 the shot becomes the new
# reference instead.
# The picture is read back from the X server, so no other window may cover
# it: like every end-to-end test it runs in an X server of its own.
source "$(dirname "$0")/lib.bash"
REFERENCE="$REPO/tests/e2e/main_script_reference.png"
MAX_DIFFERENT_PIXELS=500
make_data <<'INI'
[Window]
WindowWidth = 1280
WindowHeight = 720
Fullscreen = 0
Title = velm e2e screenshot
FPS = 60
ShowAnalytics = 0

[VirtualMachine]
GC_WorkPerIncrement = 200
GC_DestructPerIncrement = 200
MemUsageSoft = 33554432
MemUsageHard = 50331648
INI
{ echo 'global g_stopAtFrame = 150;'; cat "$REPO/common/gm/src/main.gm"; } | main_script
start_velm
wait_line '^velm demo: stopped at frame 150 '
win=$(find_window "velm e2e screenshot")
# Later frames draw the same picture; give the stopped one time to be shown.
sleep 0.5
import -window "$win" "$WORK/shot.png" || fail "import could not read the window"
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -q 'GM Run-time Error' "$WORK/out" && fail "the main script reported an error"
[ "$(identify -format '%wx%h' "$WORK/shot.png")" = "1280x720" ] || fail "screenshot is not 1280x720"

if [ "${VELM_UPDATE_REFERENCE:-0}" = 1 ]; then
  cp "$WORK/shot.png" "$REFERENCE"
  echo "reference updated: $REFERENCE"
  exit 0
fi
# compare exits 1 when the images differ; the count of differing pixels is what matters.
diff_pixels=$(compare -metric AE -fuzz 5% "$WORK/shot.png" "$REFERENCE" null: 2>&1 >/dev/null || true)
[[ "$diff_pixels" =~ ^[0-9]+$ ]] || fail "compare failed: $diff_pixels"
if [ "$diff_pixels" -gt "$MAX_DIFFERENT_PIXELS" ]; then
  cp "$WORK/shot.png" "${TMPDIR:-/tmp}/velm_main_script_shot.png"
  fail "$diff_pixels pixels differ from the reference (shot kept in ${TMPDIR:-/tmp}/velm_main_script_shot.png)"
fi
echo "ok ($diff_pixels pixels differ)"
