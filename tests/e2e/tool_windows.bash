# Helpers of the end-to-end tests of the tool windows (console, settings,
# analytics): screenshots of the window under test and the GUI font's strings
# found in them (tests/e2e/find_text.py). Sourced after lib.bash; WIN is the
# window id.
FIND_TEXT="$REPO/tests/e2e/find_text.py"
# The font sheet's glyphs (its alpha channel), converted once: ImageMagick
# takes a good part of a second to start.
FONT="$WORK/font.pgm"
convert "$REPO/common/img/font/droid_6x13.png" -alpha extract "$FONT" || fail "cannot read the GUI font sheet"

shot() {
  sleep 0.5  # a few frames for what was just typed or clicked
  # Written as a PPM: every search below reads its pixels directly.
  import -window "$WIN" -depth 8 "$WORK/shot.ppm" || fail "import could not read the window"
}

# Fails unless every text is drawn in the last shot.
expect_drawn() {
  local missing
  missing=$(python3 "$FIND_TEXT" "$WORK/shot.ppm" "$FONT" "$@" | awk -F'\t' '$2 == "" { print $1 }')
  [ -z "$missing" ] || { cp "$WORK/shot.ppm" "${TMPDIR:-/tmp}/velm_tool_windows_shot.ppm"; fail "not drawn (shot kept in ${TMPDIR:-/tmp}/velm_tool_windows_shot.ppm): $missing"; }
}

# Fails if a text is drawn in the last shot.
expect_not_drawn() {
  local present
  present=$(python3 "$FIND_TEXT" "$WORK/shot.ppm" "$FONT" "$@" | awk -F'\t' '$2 != "" { print $1 }')
  [ -z "$present" ] || fail "drawn but should not be: $present"
}

# Sets LX and LY to the top-left corner of the first place the text is drawn
# in the last shot (in this shell, so a failure ends the test).
locate() {
  local at
  at=$(python3 "$FIND_TEXT" "$WORK/shot.ppm" "$FONT" "$1" | cut -f2)
  [ -n "$at" ] || fail "'$1' is not drawn"
  at=${at%% *}
  LX=${at%,*}
  LY=${at#*,}
}

# The characters drawn from the cell at x y rightwards.
read_text() {
  python3 "$FIND_TEXT" "$WORK/shot.ppm" "$FONT" --read "$1,$2"
}

click_at() {
  xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.2
  xdotool mousedown 1; sleep 0.25
  xdotool mouseup 1; sleep 0.2
}

# Counts stdout lines equal to the text (line ends without the \r).
count_lines() {
  tr -d '\r' < "$WORK/out" | grep -cxF -- "$1" || true
}

# Waits until stdout holds the exact line at least n times.
wait_count() {
  local text=$1 n=$2
  for _ in $(seq 1 100); do
    [ "$(count_lines "$text")" -ge "$n" ] && return 0
    sleep 0.1
  done
  fail "'$text' not $n times on stdout"
}

# The start of each test's main script: a dark clear, and "five frames" printed
# once five frames were drawn, so the test knows the tool windows are up.
FIVE_FRAMES_GM='global g_frames = 0;
global g_drawManager = {
  Draw = function() {
    Gfx.ClearColor(v3(0.1, 0.1, 0.2));
    Gfx.Clear(0x4100);
    global g_frames;
    g_frames += 1;
    if (g_frames == 5) { print("five frames"); }
  },
};'
