# A window that cannot be made (a size negative, zero, too large for an int
# or for GL; no display): a message saying why on stderr, exit status 1, no
# crash.
source "$(dirname "$0")/lib.bash"
make_data </dev/null
for size in "-5 240" "320 0" "99999999999 240" "320 16385"; do
  read -r w h <<<"$size"
  printf '[Window]\nWindowWidth = %s\nWindowHeight = %s\nTitle = velm e2e bad size\nFPS = 60\n' "$w" "$h" \
    > "$WORK/common/ini/main.ini"
  # No message tool on the path: the box must not wait for a person.
  set +e
  (cd "$WORK" && timeout 20 env PATH=/nonexistent "$VELM" >"$WORK/out" 2>"$WORK/err")
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "size $size: exit status $code, expected 1"
  grep -q '^velm cannot start: The window size .* is out of range (1 to 16384 in each direction)$' "$WORK/err" \
    || fail "size $size: no message on stderr"
  grep -q 'Initializing' "$WORK/out" && fail "size $size: start-up went on"
done
# No display at all: SDL's own words for why there is no video.
set +e
(cd "$WORK" && timeout 20 env -u DISPLAY SDL_VIDEODRIVER=x11 PATH=/nonexistent "$VELM" >"$WORK/out" 2>"$WORK/err")
code=$?
set -e
[ "$code" -eq 1 ] || fail "no display: exit status $code, expected 1"
grep -q "^velm cannot start: Cannot start SDL's video: ..*" "$WORK/err" || fail "no display: no message on stderr"
# A good size after all that still starts (the checks do not refuse it).
printf '[Window]\nWindowWidth = 320\nWindowHeight = 240\nTitle = velm e2e good size\nFPS = 60\n' \
  > "$WORK/common/ini/main.ini"
start_velm
wait_line '^initialized in'
win=$(find_window "velm e2e good size")
escape_and_wait "$win"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "ok"
