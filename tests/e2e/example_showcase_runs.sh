# The showcase beside the main script still compiles and runs: two seconds of
# its show with no error on the console.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 1280
WindowHeight = 720
Fullscreen = 0
Title = velm e2e showcase
FPS = 60
ShowAnalytics = 0
INI
{ cat "$REPO/examples/showcase.gm"; echo 'thread(function() { sleep(2.0); print("showcase ran"); });'; } | main_script
start_velm
wait_line '^showcase ran'
win=$(find_window "velm e2e showcase")
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -qiE 'error|cannot' "$WORK/out" && fail "the console reported an error"
echo "ok"
