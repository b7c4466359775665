#!/bin/bash
# Smoke test of the real program under Xvfb (X11): it starts, the Open dialog opens a copy of
# a sample file typed into it (tabrook-cli then finds the file held: error 3045), and Exit Program ends
# the program with status 0. Skips (77) when xvfb-run, xdotool or the sample files are missing.
set -u
program=$1 cli=$2 fixtures=$3
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$fixtures/testV1997.mdb" ] || { echo "skipped: the sample files are not present"; exit 77; }

# libxcb passes strndup buffers that end without a zero; strict string checks of a sanitizer
# build would stop the program inside it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures/testV1997.mdb" "$work/shop.mdb" && chmod u+w "$work/shop.mdb"

cat > "$work/drive.sh" <<'DRIVE'
#!/bin/bash
set -u
program=$1 cli=$2 work=$3
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; tail -n 40 "$work/program.log"; exit 1; }
QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
pid=$!
main=$(timeout 40 xdotool search --sync --name '^Tabrook$' | head -1) || fail "the main window did not appear"
# Opens the Database menu and presses KEYS in it, until WANTED holds (up to three tries of 15 s:
# a sanitizer build on a busy machine is slow to show a dialog).
use_menu() {
  local keys=$1 wanted=$2 try i
  for try in 1 2 3; do
    xdotool windowfocus --sync "$main" 2>/dev/null; sleep 0.2
    xdotool key --window "$main" alt+d; sleep 0.5
    xdotool key $keys
    for i in $(seq 150); do eval "$wanted" && return 0; sleep 0.1; done
    xdotool key Escape
  done
  return 1
}
dialog_open() { xdotool search --name '^Open Database$' >/dev/null 2>&1; }
program_gone() { ! kill -0 "$pid" 2>/dev/null; }
use_menu Return dialog_open || fail "the Open dialog did not appear"   # Open Database.. is the first item
dialog=$(xdotool search --name '^Open Database$' | head -1)
xdotool windowfocus --sync "$dialog" 2>/dev/null; sleep 0.3
xdotool type --delay 5 "$work/shop.mdb"; xdotool key Return
# Up to 30 s each: a sanitizer build opening the file while the other tests run is slow.
for i in $(seq 300); do dialog_open || break; sleep 0.1; done
dialog_open && fail "the Open dialog did not close"
# Waits for the program's write lock in /proc/locks: polling with a second opener could take the
# file just as the program opens it.
inode=$(stat -c %i "$work/shop.mdb")
held() { grep -q "OFDLCK.* WRITE .*:$inode " /proc/locks; }
for i in $(seq 300); do held && break; sleep 0.1; done
# While the program holds the file, another opener is refused with 3045.
if "$cli" tables "$work/shop.mdb" >"$work/cli.out" 2>&1; then fail "the program does not hold the database open"; fi
grep -q "error 3045" "$work/cli.out" || { cat "$work/cli.out"; fail "expected error 3045 from a second opener"; }
use_menu "Up Return" program_gone || fail "the program did not end after Exit Program"   # the last item
wait "$pid"; status=$?
[ "$status" -eq 0 ] || { cat "$work/program.log"; fail "exit status $status"; }
"$cli" tables "$work/shop.mdb" >/dev/null || fail "the file is still held after the program ended"
echo "smoke test passed"
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/drive.sh" "$program" "$cli" "$work"
