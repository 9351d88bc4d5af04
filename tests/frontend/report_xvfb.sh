#!/usr/bin/env bash
# The end of a watched timing run as a user meets it, on a private X server
# with a real window manager (openbox), driven with xdotool: types three
# 617-digit numbers, chooses "Возведение в степень", a million repetitions,
# starts the run with Enter and cancels it with Esc, which stays held down.
# The run's report must still be on the screen a second later, and after the
# held Esc is let go, until a fresh Enter closes it. Then the answer's
# context menu opens "Число целиком", which Esc closes.
#   report_xvfb.sh PROGRAM [SHOTS]
# With SHOTS (a directory), also writes SHOTS/timing-cancelled.png and
# SHOTS/whole-number.png from the server's frame buffer (needs ImageMagick).
# Exits 77 (skipped) only when Xvfb, openbox or xdotool is not installed.
set -euo pipefail
program=$1
shots=${2:-}

for tool in Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (bash scripts/install-deps.sh test)"
        exit 77
    fi
done
[ -z "$shots" ] || command -v convert >/dev/null || { echo "FAILED: convert is missing (imagemagick)"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    set +e
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM
fail() {
    echo "FAILED: $*"
    [ -f "$work/program.log" ] && cat "$work/program.log" | tail -30
    exit 1
}

# The server picks a free display itself and tells its number; its screen is
# also the file Xvfb_screen0 (an XWD image) in the work directory.
Xvfb -displayfd 3 -fbdir "$work" -screen 0 1024x640x24 -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb gave no display"; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "display $DISPLAY"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1
kill -0 "${pids[1]}" 2>/dev/null || { cat "$work/openbox.log"; fail "openbox did not start"; }

QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 </dev/null &
pids+=($!)
app=${pids[2]}

# Visible windows with exactly this title.
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }
# Waits up to the given tenths of a second for a window to show (or, with
# "gone", to go away).
await() {
    local title=$1 tenths=$2 want=${3:-shown}
    for _ in $(seq "$tenths"); do
        kill -0 "$app" 2>/dev/null || fail "the program ended"
        if [ "$want" = shown ]; then [ -n "$(visible "$title")" ] && return 0
        else [ -z "$(visible "$title")" ] && return 0; fi
        sleep 0.1
    done
    return 1
}
# The rectangle around windows, frames included, as a crop geometry.
around() {
    local x0=100000 y0=100000 x1=0 y1=0
    for id in "$@"; do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        ((X < x0)) && x0=$X; ((Y < y0)) && y0=$Y
        ((X + WIDTH > x1)) && x1=$((X + WIDTH)); ((Y + HEIGHT > y1)) && y1=$((Y + HEIGHT))
    done
    x0=$((x0 > 12 ? x0 - 12 : 0)); y0=$((y0 > 44 ? y0 - 44 : 0))
    echo "$((x1 + 12 - x0))x$((y1 + 12 - y0))+$x0+$y0"
}
shoot() {
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    xdotool mousemove 1020 630  # the pointer out of the picture
    sleep 0.3
    convert "xwd:$work/Xvfb_screen0" -crop "$2" +repage "$shots/$1"
    echo "screenshot $shots/$1"
}

title="Выполнение арифметических операций с большими числами"
await "$title" 300 || fail "no window within 30 s"
window=$(visible "$title" | head -n1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5

# Points in the window: field A, "Возведение в степень", the repetitions, the answer.
click() { xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"; }
digits() { local n=$1; python3 -c "print(('$n' * 62)[:617])"; }
click 200 55
xdotool key ctrl+a; xdotool type --delay 1 "$(digits 9876543210)"
xdotool key Tab ctrl+a; xdotool type --delay 1 "$(digits 1357924680)"
xdotool key Tab ctrl+a; xdotool type --delay 1 "$(digits 2468013579)"
click 132 265
click 312 239
xdotool key ctrl+a; xdotool type --delay 1 1000000

# Enter starts the run; Esc cancels it and stays down, repeating, past the
# run's end (the X server repeats only the key pressed last).
xdotool key Return
await "Время выполнения" 50 || fail "no progress dialog within 5 s"
sleep 1.5
xdotool keydown Escape
sleep 1
if [ -z "$(visible "Время выполнения")" ]; then
    xdotool keyup Escape
    fail "the report of the cancelled run was gone a second after Esc"
fi
report=$(visible "Время выполнения" | head -n1)
shoot timing-cancelled.png "$(around "$window" "$report")"
xdotool keyup Escape
sleep 0.5
[ -n "$(visible "Время выполнения")" ] || fail "letting go of the held Esc closed the report"
xdotool key Return
await "Время выполнения" 20 gone || fail "Enter did not close the report"
echo "the report stayed until a fresh Enter closed it"

# The answer, whole: its context menu's last entry, "Показать целиком…".
click 300 142 3
sleep 0.7
xdotool key Up Return
await "Число целиком" 30 || fail "no window \"Число целиком\" from the answer's context menu"
whole=$(visible "Число целиком" | head -n1)
sleep 0.5
shoot whole-number.png "$(around "$whole")"
xdotool key Escape
await "Число целиком" 20 gone || fail "Esc did not close \"Число целиком\""

kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "PASSED"
