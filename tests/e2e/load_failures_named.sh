# Files that cannot be used say so, naming the file and the cause: the main
# script (missing, empty, cut short, random bytes; source text in its place
# simply runs), meshes for Gfx.LoadObjVbo (missing, malformed, a folder) and
# a LOG.txt that cannot be written; and a saved table, which is source, runs
# through system.DoFile.
source "$(dirname "$0")/lib.bash"
make_data <<'INI'
[Window]
WindowWidth = 320
WindowHeight = 240
Title = velm e2e load failures
FPS = 60
[VirtualMachine]
LogConsoleToFile = 1
INI
core=common/gm/Core.gm

# Runs velm until its main script's thread line, then Escape.
run_once() {
  start_velm
  wait_line "^'common/gm/Core.gm' Main thread: "
  local win
  win=$(find_window "velm e2e load failures")
  escape_and_wait "$win"
  [ "$EXIT_CODE" -eq 0 ] || fail "$1: exit code $EXIT_CODE"
  tr -d '\r' < "$WORK/out" > "$WORK/out.txt"
}

"$GM" build /dev/stdin -o "$WORK/lib.gml" <<<'print("a library");' || fail "gm build"
cases=(
  "missing|not found"
  "empty|truncated (the file is empty)"
  "cut|truncated"
  "random|not a compiled library"
)
for c in "${cases[@]}"; do
  name=${c%%|*}; cause=${c#*|}
  case $name in
    missing) rm -f "$WORK/$core" ;;
    empty) : > "$WORK/$core" ;;
    cut) head -c 30 "$WORK/lib.gml" > "$WORK/$core" ;;
    random) printf 'x\000\001\002\377binary' > "$WORK/$core" ;;
  esac
  run_once "$name"
  grep -qxF "[CONSOLE] Cannot run 'common/gm/Core.gm': $cause" "$WORK/out.txt" || fail "$name: no line naming the cause"
  grep -qxF "'common/gm/Core.gm' Main thread: 0" "$WORK/out.txt" || fail "$name: main script ran"
done

# Source text where the library belongs runs as source; the meshes that
# cannot load and the unwritable log file get a console line each.
rm -f "$WORK/LOG.txt"
mkdir "$WORK/LOG.txt" "$WORK/meshes"
printf 'this is not an obj file\nf 1 2 3\n' > "$WORK/malformed.obj"
cat > "$WORK/$core" <<'GM'
print("source main script runs");
print("missing", Gfx.LoadObjVbo("no/such.obj"));
print("malformed", Gfx.LoadObjVbo("malformed.obj"));
print("folder", Gfx.LoadObjVbo("meshes"));
// A saved table is script source: DoFile runs it although the host runs
// compiled libraries.
t = { name = "saved", list = { 1, 2 } };
t["two words"] = 2.5;
system.SaveTableToFile(t, "saved.gm");
system.DoFile("saved.gm");
print("read back", g_fileData.name, g_fileData.list[1], g_fileData["two words"]);
GM
run_once source
out=$(cat "$WORK/out.txt")
for line in \
  "[CONSOLE] Cannot write the console log 'LOG.txt': Is a directory" \
  "Compiled 'common/gm/Core.gm'" \
  'source main script runs ' \
  "[CONSOLE] LoadObjVbo: cannot load 'no/such.obj': not found" \
  'missing null ' \
  "[CONSOLE] LoadObjVbo: cannot load 'malformed.obj': no triangles in it (empty or malformed)" \
  'malformed null ' \
  "[CONSOLE] LoadObjVbo: cannot load 'meshes': a folder, not a file" \
  'folder null ' \
  "Saved table to file: 'saved.gm'" \
  "Compiled 'saved.gm'" \
  'read back saved 2 2.5 ' \
  "'common/gm/Core.gm' Main thread: 1"; do
  grep -qxF -- "$line" <<<"$out" || fail "missing line: $line"
done
grep -q "Cannot run" <<<"$out" && fail "source text was refused"
echo "ok"
