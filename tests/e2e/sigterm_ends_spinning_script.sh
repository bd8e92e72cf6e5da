# SIGTERM while a script thread spins: the thread is stopped, the frame loop
# ends and the engine shuts down as on Escape (machine destroyed, exit
# status 0) within two seconds. A second run: SIGTERM while a modal error box
# is open (a shader that does not compile; xmessage stands for the box when
# there is no zenity) closes the box, opens no next one and ends the same way.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/tool_windows.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e sigterm
FPS = 60
INI
main_script < <(
  printf '%s\n' "$FIVE_FRAMES_GM"
  cat <<'GM'
thread(function() {
  global g_frames;
  while (g_frames < 5) { yield(); }
  print("spinning");
  global g_x = 1;
  while (g_x) { g_x = 1; }
});
GM
)
start_velm
wait_line '^spinning'
kill -TERM "$VELM_PID"
wait_exit 2
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after SIGTERM"
grep -qF 'Virtual Machine destructed!' "$WORK/out" || fail "the machine was not destroyed"

# Two broken shaders: each would open a box that waits for the user.
printf 'void main() { this is not glsl }\n' > "$WORK/common/shader/broken.fp"
main_script <<'GM'
print("compiling");
a = FragShader("common/shader/broken.fp");
b = FragShader("common/shader/broken.fp");
print("compiled");
GM
command -v zenity >/dev/null || command -v xmessage >/dev/null || { echo "ok (no box tool: the box part needs zenity or xmessage)"; exit 0; }
start_velm
for _ in $(seq 1 100); do
  xdotool search --name '^Shader Compile Error$' >/dev/null 2>&1 && break
  kill -0 "$VELM_PID" 2>/dev/null || fail "velm ended before the box opened"
  sleep 0.1
done
xdotool search --name '^Shader Compile Error$' >/dev/null 2>&1 || fail "no error box opened"
kill -TERM "$VELM_PID"
wait_exit 2
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after SIGTERM with a box open"
grep -qF 'Virtual Machine destructed!' "$WORK/out" || fail "the machine was not destroyed"
# The script stops at its next call: the second shader, if it is still
# made, only reports on stderr.
[ "$(grep -c '^Shader Compile Error' "$WORK/err")" -ge 1 ] || fail "the failure was not reported on stderr"
sleep 0.3
! xdotool search --name '^Shader Compile Error$' >/dev/null 2>&1 || fail "a box is still open"
echo "ok"
