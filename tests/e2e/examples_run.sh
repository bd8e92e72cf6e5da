# Every piece under examples/ runs headless for 60 fixed frames: it must end
# with status 0 (no script error), say nothing about an error or a file it
# cannot load, leave a picture of its window that is not one flat colour and
# that differs from the one after half the frames, and write nothing into its
# own folder. All pieces are tried; each failing one is named with its output.
source "$(dirname "$0")/lib.bash"
PNG_COLOURS="$REPO/tests/e2e/png_colours.py"

failed=()
report() {  # name, reason
  echo "FAIL: examples/$1: $2"
  echo "--- stdout"; cat "$WORK/$1.out" 2>/dev/null || true
  echo "--- stderr"; cat "$WORK/$1.err" 2>/dev/null || true
  failed+=("$1")
}

pieces=0
for main in "$REPO"/examples/*/main.gm; do
  dir=$(dirname "$main")
  name=$(basename "$dir")
  pieces=$((pieces + 1))
  before=$(cd "$dir" && find . | sort)
  set +e
  (cd "$WORK" && timeout 120 "$VELM" "$dir" --frames 60 --fixed-dt 16 --screenshot "$WORK/$name.png" \
     >"$WORK/$name.out" 2>"$WORK/$name.err")
  code=$?
  set -e
  after=$(cd "$dir" && find . | sort)
  if [ "$code" -ne 0 ]; then report "$name" "ended with status $code"; continue; fi
  if grep -qiE 'error|cannot' "$WORK/$name.out"; then report "$name" "its output names an error"; continue; fi
  # A shader file that is missing is only said on stderr (beside the sound
  # drivers' own complaints about a machine without a sound card).
  if grep -qi 'cannot load' "$WORK/$name.err"; then report "$name" "a file it needs is missing"; continue; fi
  if [ "$before" != "$after" ]; then report "$name" "the run wrote into the piece's folder"; continue; fi
  [ -f "$WORK/$name.png" ] || { report "$name" "no screenshot"; continue; }
  stats=$(python3 "$PNG_COLOURS" "$WORK/$name.png")
  case $stats in
    *" colours=1") report "$name" "the screenshot is one colour ($stats)"; continue ;;
    *" colours="*) ;;
    *) report "$name" "unreadable screenshot: $stats"; continue ;;
  esac
  # It moves by itself: half the frames leave another picture.
  set +e
  (cd "$WORK" && timeout 120 "$VELM" "$dir" --frames 30 --fixed-dt 16 --screenshot "$WORK/$name-30.png" \
     >"$WORK/$name.out" 2>"$WORK/$name.err")
  code=$?
  set -e
  if [ "$code" -ne 0 ]; then report "$name" "ended with status $code after 30 frames"; continue; fi
  if cmp -s "$WORK/$name.png" "$WORK/$name-30.png"; then report "$name" "frames 30 and 60 look the same"; continue; fi
  echo "examples/$name: $stats"
done

[ "$pieces" -gt 0 ] || { echo "FAIL: no examples/*/main.gm found"; exit 1; }
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAIL: ${#failed[@]} of $pieces examples: ${failed[*]}"
  exit 1
fi
echo "ok ($pieces examples)"
