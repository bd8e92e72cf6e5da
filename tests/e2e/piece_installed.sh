# `cmake --install` into a scratch prefix: the installed velm runs a piece
# from any folder with the installed engine data behind it, and the
# installed gm checks the piece's script.
source "$(dirname "$0")/lib.bash"
BUILD=$(dirname "$(dirname "$VELM")")
cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "install failed"; }
for f in bin/velm bin/gm share/velm/common/gm/Core.gm share/velm/common/gm/gl.gm share/velm/common/ini/main.ini; do
  [ -e "$WORK/prefix/$f" ] || fail "the install has no $f"
done
mkdir -p "$WORK/piece" "$WORK/elsewhere"
cat > "$WORK/piece/main.gm" <<'GM'
global g_font = Texture("common/img/font/droid_6x13.png");
print("engine texture " + g_font.Width() + " blend " + GL.BLEND);
GM
set +e
(cd "$WORK/elsewhere" && timeout 60 "$WORK/prefix/bin/velm" ../piece --frames 3 --fixed-dt 16 --screenshot shot.png \
   >"$WORK/out" 2>"$WORK/err")
EXIT_CODE=$?
set -e
[ "$EXIT_CODE" -eq 0 ] || fail "the installed velm ended with $EXIT_CODE"
grep -q '^engine texture [1-9][0-9]* blend 3042' "$WORK/out" || fail "the installed engine data was not read"
[ -s "$WORK/elsewhere/shot.png" ] || fail "no screenshot"
"$WORK/prefix/bin/gm" check "$WORK/piece/main.gm" || fail "the installed gm does not check the piece"
echo "ok"
