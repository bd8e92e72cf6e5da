# A piece folder outside the repo, run from a third folder: its own data and
# settings first, the engine's data behind them; --frames/--screenshot end
# the run with the picture and a status that says whether a script failed;
# a fixed step repeats a run exactly; errors name the piece's file and line.
source "$(dirname "$0")/lib.bash"
PIECE=$WORK/hello
mkdir -p "$PIECE/img" "$WORK/elsewhere"
cp "$REPO/game/shoal/img/lantern.png" "$PIECE/img/own.png"
cat > "$PIECE/main.ini" <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Fullscreen = 0
Title = hello piece
FPS = 60
ShowAnalytics = 0
INI
cat > "$PIECE/main.gm" <<'GM'
// Its own texture, and one only the engine has.
global g_own = Texture("img/own.png");
global g_font = Texture("common/img/font/droid_6x13.png");
print("own " + g_own.Width() + " engine " + g_font.Width() + " blend " + GL.BLEND);
// Files the script reads itself are found the same way.
local f = system.File();
print("engine file " + f.OpenText("common/ini/main.ini") + " own file " + system.FileExists("main.ini"));
global g_cam = Cam2d();
g_cam.InitScreenSpace();
global g_x = 0.0;
thread(function() { while (true) { global g_x = g_x + g_dt * 100.0; yield(); } });
global g_drawManager = table(Draw = function() {
  g_cam.Begin();
  Gfx.Color(1.0, 0.6, 0.2, 1.0);
  Gfx.DrawRect(v2(20.0 + g_x, 40.0), v2(80.0, 60.0));
  g_cam.End();
});
GM

run_piece() {  # piece, then options; sets EXIT_CODE
  set +e
  (cd "$WORK/elsewhere" && timeout 60 "$VELM" "$@" >"$WORK/out" 2>"$WORK/err")
  EXIT_CODE=$?
  set -e
}

run_piece ../hello --frames 30 --fixed-dt 16 --screenshot first.png
[ "$EXIT_CODE" -eq 0 ] || fail "a clean piece ended with $EXIT_CODE"
grep -q '^own 64 engine [1-9][0-9]* blend 3042' "$WORK/out" || fail "the piece's and the engine's data were not both read"
grep -q '^engine file 1 own file 1' "$WORK/out" || fail "a script's own reads did not fall back to the engine's data"
grep -qiE 'error|cannot' "$WORK/out" && fail "a clean piece reported an error"
[ -f "$WORK/elsewhere/first.png" ] || fail "no screenshot where the command was typed"
stats=$(python3 "$REPO/tests/e2e/png_colours.py" "$WORK/elsewhere/first.png")
case $stats in
  "320x240 colours=1") fail "the screenshot is blank" ;;
  320x240*) ;;
  *) fail "screenshot is not the piece's window size: $stats" ;;
esac

# The same frames with the same step: the same picture; more frames: another.
run_piece ../hello --frames 30 --fixed-dt 16 --screenshot second.png
[ "$EXIT_CODE" -eq 0 ] || fail "the second run ended with $EXIT_CODE"
cmp -s "$WORK/elsewhere/first.png" "$WORK/elsewhere/second.png" || fail "a fixed-step run did not repeat"
run_piece ../hello --frames 40 --fixed-dt 16 --screenshot later.png
cmp -s "$WORK/elsewhere/first.png" "$WORK/elsewhere/later.png" && fail "ten more frames drew the same picture"

# A run-time error: status 1, the file, the line, its text and the function.
cat > "$PIECE/main.gm" <<'GM'
global fall = function(x) {
  return x.missing.deeper;
};
global g_drawManager = table(Draw = function() { fall(3); });
GM
run_piece "$PIECE" --frames 3
[ "$EXIT_CODE" -eq 1 ] || fail "a failing piece ended with $EXIT_CODE"
grep -q '^main.gm(2) :   return x.missing.deeper;' "$WORK/out" || fail "the error does not name its file and line"
grep -qE '^ +2: fall' "$WORK/out" || fail "the call stack does not name the function"

# A compile error: where it is, and status 1 with nobody to fix it.
printf 'global a = 1;\nglobal b = ;\n' > "$PIECE/main.gm"
run_piece "$PIECE" --frames 3
[ "$EXIT_CODE" -eq 1 ] || fail "a piece that does not compile ended with $EXIT_CODE"
grep -q '^main.gm:2: parse error' "$WORK/out" || fail "the compile error does not say where"

# Debug mode only when asked for.
grep -q 'VM Debug Mode: 0' "$WORK/out" || fail "a piece ran in debug mode unasked"
printf 'print("debugged");\n' > "$PIECE/main.gm"
run_piece "$PIECE" --frames 2 --debug
[ "$EXIT_CODE" -eq 0 ] || fail "a piece in debug mode ended with $EXIT_CODE"
grep -q 'VM Debug Mode: 1' "$WORK/out" || fail "--debug did not turn debug mode on"

# A script file as the piece, and the command line refusing what it cannot do.
printf 'print("single file");\n' > "$WORK/toy.gm"
run_piece "$WORK/toy.gm" --frames 2
[ "$EXIT_CODE" -eq 0 ] || fail "a single-file piece ended with $EXIT_CODE"
grep -q '^single file' "$WORK/out" || fail "the single-file piece did not run"
run_piece "$WORK/nothing" --frames 2
[ "$EXIT_CODE" -eq 2 ] || fail "a missing piece ended with $EXIT_CODE"
grep -q "is neither a folder with a main.gm nor a script file" "$WORK/err" || fail "a missing piece was not named"
run_piece "$PIECE" --frames zero
[ "$EXIT_CODE" -eq 2 ] || fail "a bad option ended with $EXIT_CODE"
grep -q "^usage: velm" "$WORK/err" || fail "a bad option did not show the usage"
run_piece "$PIECE" --replay "$WORK/no-such.rec"
[ "$EXIT_CODE" -eq 2 ] || fail "a missing recording ended with $EXIT_CODE"
grep -q "cannot replay '$WORK/no-such.rec': No such file or directory" "$WORK/err" || fail "a missing recording was not named"
printf 'velm input recording 1\nF 1 2\n' > "$WORK/bad.rec"
run_piece "$PIECE" --replay "$WORK/bad.rec"
[ "$EXIT_CODE" -eq 2 ] || fail "a damaged recording ended with $EXIT_CODE"
grep -q "line 2 is not a frame or an event" "$WORK/err" || fail "a damaged recording did not name its line"
echo "ok"
