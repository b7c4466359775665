#!/bin/bash
# Smoke test of the real program under Xvfb (X11): it starts, the Open dialog opens a copy of
# a sample file typed into it (the file is then locked by the program), and Exit Program ends
# the program with status 0. Skips (77) when xvfb-run, xdotool or the sample files are missing.
set -u
program=$1 fixtures=$2 shots=${3:-}
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$fixtures/testV1997.mdb" ] || { echo "skipped: the sample files are not present"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures/testV1997.mdb" "$work/shop.mdb" && chmod u+w "$work/shop.mdb"

cat > "$work/drive.sh" <<'DRIVE'
#!/bin/bash
set -u
program=$1 work=$2 shots=$3
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
pid=$!
main=$(timeout 20 xdotool search --sync --name '^Tabrook$' | head -1) || fail "the main window did not appear"
xdotool windowfocus --sync "$main" 2>/dev/null; sleep 0.3
xdotool key --window "$main" alt+d; sleep 0.3
xdotool key Return            # Open Database.. is the first item
dialog=$(timeout 20 xdotool search --sync --name '^Open Database$' | head -1) || fail "the Open dialog did not appear"
xdotool windowfocus --sync "$dialog" 2>/dev/null; sleep 0.3
xdotool type --delay 5 "$work/shop.mdb"; xdotool key Return
for i in $(seq 50); do xdotool search --name '^Open Database$' >/dev/null 2>&1 || break; sleep 0.1; done
sleep 0.5
[ -n "$shots" ] && command -v import >/dev/null && import -window root "$shots/smoke_x11.png" 2>/dev/null
# While the program holds the file, the lock refuses another exclusive opener.
python3 - "$work/shop.mdb" <<'PY' || fail "the program does not hold the database open"
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
lock = struct.pack("hhqqi", fcntl.F_WRLCK, 0, 0, 0, 0)
try:
    fcntl.fcntl(fd, 37, lock)  # F_OFD_SETLK
except OSError:
    sys.exit(0)
sys.exit(1)
PY
xdotool windowfocus --sync "$main" 2>/dev/null; sleep 0.2
xdotool key --window "$main" alt+d; sleep 0.3
xdotool key Up Return         # Exit Program is the last item
for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after Exit Program"
wait "$pid"; status=$?
[ "$status" -eq 0 ] || { cat "$work/program.log"; fail "exit status $status"; }
echo "smoke test passed"
DRIVE
chmod +x "$work/drive.sh"
mkdir -p "${shots:-$work}"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/drive.sh" "$program" "$work" "$shots"
