# F5 restarts the machine: the console says so, the main script runs again
# and thread ids start afresh.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e restart
FPS = 60
INI
main_script <<'GM'
print("main script thread", threadId());
GM
start_velm
wait_line '^main script thread'
win=$(find_window "velm e2e restart")
press_key "$win" F5
wait_line 'Restarting Virtual Machine complete!'
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
out=$(tr -d '\r' < "$WORK/out")
grep -qxF '[CONSOLE] Restarting Virtual Machine...' <<<"$out" || fail "no restart line"
[ "$(grep -cxF 'main script thread 1 ' <<<"$out")" -eq 2 ] || fail "main script did not run twice with id 1"
[ "$(grep -cxF "'common/gm/Core.gm' Main thread: 1" <<<"$out")" -eq 2 ] || fail "main thread line not twice"
echo "ok"
