# --watch: an edited script restarts the piece; one that does not compile
# leaves the running one going and says where it is wrong; fixed, it reloads.
source "$(dirname "$0")/lib.bash"
PIECE=$WORK/watched
mkdir -p "$PIECE/lib"
version() {
  cat > "$PIECE/main.gm" <<GM
print("version $1");
global g_n = 0;
thread(function() { while (true) { sleep(0.2); global g_n = g_n + 1; print("tick " + g_n); } });
GM
}
version 1
(cd "$WORK" && exec "$VELM" "$PIECE" --watch >"$WORK/out" 2>"$WORK/err") &
VELM_PID=$!
wait_line '^version 1'
wait_line '^tick 2'

version 2
wait_line '^version 2'
grep -q "The piece's scripts changed: reloading" "$WORK/out" || fail "the reload was not said"

# A change in another script of the piece counts too.
echo 'global unused = 1;' > "$PIECE/lib/more.gm"
for _ in $(seq 1 100); do
  [ "$(grep -c '^version 2' "$WORK/out")" -ge 2 ] && break
  sleep 0.1
done
[ "$(grep -c '^version 2' "$WORK/out")" -ge 2 ] || fail "a new script under the piece did not reload"

printf 'print("version 3");\nglobal broken = ;\n' > "$PIECE/main.gm"
wait_line '^main.gm:2: parse error'
wait_line "do not compile: the running scripts go on"
before=$(grep -c '^tick' "$WORK/out")
sleep 1
after=$(grep -c '^tick' "$WORK/out")
[ "$after" -gt "$before" ] || fail "the running piece stopped on a broken edit"
grep -q '^version 3' "$WORK/out" && fail "a script that does not compile ran"

version 4
wait_line '^version 4'
kill -0 "$VELM_PID" 2>/dev/null || fail "velm ended"
kill -TERM "$VELM_PID"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "ok"
