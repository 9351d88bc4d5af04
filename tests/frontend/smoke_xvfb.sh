#!/usr/bin/env bash
# Starts the real program on a private X server, waits until its window is on
# the screen, takes a screenshot and checks that the program still runs.
#   smoke_xvfb.sh PROGRAM SCREENSHOT.xwd
# Exits 77 (skipped) only when Xvfb is not installed.
set -euo pipefail
program=$1
shot=$2

if ! command -v Xvfb >/dev/null; then
    echo "SKIPPED: Xvfb is not installed (apt-get install xvfb)"
    exit 77
fi
command -v xwd >/dev/null || { echo "FAILED: xwd is missing (apt-get install x11-apps)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    set +e
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

# The server picks a free display itself and tells its number.
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; echo "FAILED: Xvfb did not start"; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAILED: Xvfb gave no display"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "display $DISPLAY"

QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 </dev/null &
app_pid=$!

# The window is on the screen once the screen shows its sky blue (166, 202,
# 240), which in a 24-bit dump on this machine is the byte run f0 ca a6.
shown=
for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/program.log"; echo "FAILED: the program ended"; exit 1; }
    if xwd -root -silent >"$shot" 2>/dev/null && LC_ALL=C grep -qaP '\xf0\xca\xa6' "$shot"; then
        shown=yes
        break
    fi
    sleep 0.1
done
[ -n "$shown" ] || { cat "$work/program.log"; echo "FAILED: no window within 30 s"; exit 1; }

sleep 1  # let it settle, then look again: it must still run
kill -0 "$app_pid" 2>/dev/null || { cat "$work/program.log"; echo "FAILED: the program ended"; exit 1; }
xwd -root -silent >"$shot"
echo "PASSED: the window is up; screenshot in $shot"
