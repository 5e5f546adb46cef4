#!/usr/bin/env bash
# The desktop smoke test: starts the real program under its own Xvfb and openbox with a fresh
# HOME, lets a GTK module (smoke_module.cpp) drive the page through the page's own bridge, and
# checks the window from outside: title, frameless, size and minimum size, edge resizing, a
# screenshot in test-output/, and exit status 0 when the page closes the window.
# Prints one line per check and "smoke: N passed, M failed"; exits non-zero on any failure.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$top/build}"
out="$top/test-output"
mkdir -p "$out"
work="$(mktemp -d /tmp/tobrisk-smoke.XXXXXX)"
. "$top/tests/desktop/session.sh"
. "$top/tests/desktop/checks.sh"
desktop_checks smoke

program="$BUILD_DIR/tobrisk"
module="$BUILD_DIR/tests/smoke/libtobrisk-smoke.so"
for f in "$program" "$module" "$BUILD_DIR/tobrisk-testhost"; do
    [ -x "$f" ] || [ -f "$f" ] || { fail "build outputs exist" "$f is missing"; finish; }
done

# Without a display start-up fails with a message and status 101.
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" "$program" >"$work/nodisplay.log" 2>&1
status=$?
if [ "$status" -eq 101 ] && grep -q 'cannot open the display' "$work/nodisplay.log"; then
    pass "start-up without a display fails with status 101"
else
    fail "start-up without a display fails with status 101" "status $status: $(cat "$work/nodisplay.log")"
fi

# A display of our own, with a window manager.
start_display_or_finish

# Another origin for the navigation checks: the test host, on a free port.
foreign=""
for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    mkdir -p "$work/foreign-home"
    "$BUILD_DIR/tobrisk-testhost" --port "$port" --home "$work/foreign-home" >"$work/foreign.log" 2>&1 &
    fpid=$!
    if wait_for 50 grep -q listening "$work/foreign.log"; then desktop_pids+=($fpid); foreign="http://127.0.0.1:$port/"; break; fi
    kill "$fpid" 2>/dev/null; wait "$fpid" 2>/dev/null
done
[ -n "$foreign" ] || { fail "a server of another origin starts" "$(cat "$work/foreign.log")"; finish; }

home="$work/home"
mkdir -p "$home/Downloads"
printf 'already here' >"$home/Downloads/smoke.txt"

desktop_run "$home" "$work/app.log" GTK_MODULES="$module" TOBRISK_SMOKE_DIR="$work" TOBRISK_SMOKE_FOREIGN="$foreign"
app=$desktop_app

ready() { grep -q '^smoke: ready' "$work/app.log" || ! kill -0 "$app" 2>/dev/null; }
wait_for 1200 ready
grep '^smoke: \(PASS\|FAIL\)' "$work/app.log"
passed=$((passed + $(grep -c '^smoke: PASS' "$work/app.log")))
failed=$((failed + $(grep -c '^smoke: FAIL' "$work/app.log")))
grep -q '^smoke: ready' "$work/app.log" || { fail "the page's checks finish" "the program ended or hung"; finish; }
grep '^smoke: figure' "$work/app.log"
# The module killed the web process once: the host logged WebKit's reason, on standard error
# and in the program's log file.
if grep -q '^The web process ended (crashed): loading the start page again$' "$work/app.log" \
    && grep -q 'The web process ended (crashed): loading the start page again' "$home/.tobrisk/tobrisk.log" 2>/dev/null; then
    pass "the web process's death is logged with WebKit's reason"
else
    fail "the web process's death is logged with WebKit's reason" "$(grep -i 'web process' "$work/app.log" | head -3)"
fi

wid="$(xdotool search --onlyvisible --classname tobrisk | head -n1)"
[ -n "$wid" ] || { fail "the main window is visible" "no window of class tobrisk"; finish; }
size() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p'; }
size_is() { [ "$(size)" = "$1" ]; }
position() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p'; }

title="$(xdotool getwindowname "$wid")"
[ "$title" = "Tobrisk" ] && pass "window title" || fail "window title" "\"$title\""
hints="$(xprop -id "$wid" WM_NORMAL_HINTS _MOTIF_WM_HINTS WM_WINDOW_ROLE)"
grep -q 'program specified minimum size: 1024 by 640' <<<"$hints" && pass "minimum size hint 1024 x 640" \
    || fail "minimum size hint 1024 x 640" "$hints"
grep -q '_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0' <<<"$hints" && pass "no native frame" || fail "no native frame" "$hints"
grep -q 'WM_WINDOW_ROLE(STRING) = "main"' <<<"$hints" && pass "window labelled main" || fail "window labelled main" "$hints"
xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (32 x 32)' && pass "window icon 32 x 32" \
    || fail "window icon 32 x 32" "$(xprop -id "$wid" _NET_WM_ICON | head -c 200)"
wait_for 30 size_is 1366x768 && pass "inner size 1366 x 768" || fail "inner size 1366 x 768" "$(size)"

import -window root "$out/desktop-smoke.png" && pass "screenshot saved" || fail "screenshot saved" "import failed"

xdotool windowsize "$wid" 800 500
sleep 0.5
wait_for 30 size_is 1024x640 && pass "cannot be resized below 1024 x 640" || fail "cannot be resized below 1024 x 640" "$(size)"

# Frameless resizing: drag the right edge out by 100 px, then far in.
drag_right_edge() {
    local x y w
    read -r x y < <(position)
    w="$(size)"; w=${w%x*}
    xdotool mousemove $((x + w - 2)) $((y + 300)); sleep 0.3
    xdotool mousedown 1; sleep 0.3
    xdotool mousemove $((x + w - 2 + $1 / 2)) $((y + 300)); sleep 0.2
    xdotool mousemove $((x + w - 2 + $1)) $((y + 300)); sleep 0.3
    xdotool mousemove $((x + w - 2 + $1)) $((y + 301)); sleep 0.3
    xdotool mouseup 1; sleep 0.3
}
drag_right_edge 100
wait_for 30 size_is 1124x640 && pass "the window edge resizes the frameless window" \
    || fail "the window edge resizes the frameless window" "$(size)"
drag_right_edge -500
wait_for 30 size_is 1024x640 && pass "edge resizing stops at 1024 x 640" || fail "edge resizing stops at 1024 x 640" "$(size)"

# Pressing the page's drag strip and moving the pointer moves the window with it.
read -r x0 y0 < <(position)
xdotool mousemove $((x0 + 450)) $((y0 + 20)); sleep 0.3
xdotool mousedown 1; sleep 0.5
xdotool mousemove $((x0 + 520)) $((y0 + 70)); sleep 0.2
xdotool mousemove $((x0 + 600)) $((y0 + 120)); sleep 0.3
xdotool mousemove $((x0 + 600)) $((y0 + 121)); sleep 0.3
xdotool mouseup 1
moved_by() { read -r x y < <(position); [ $((x - x0)) -eq "$1" ] && [ $((y - y0)) -eq "$2" ]; }
wait_for 30 moved_by 150 101 && pass "start_dragging moves the window with the pointer" \
    || fail "start_dragging moves the window with the pointer" "from $x0,$y0 to $(position)"

# A double click on the strip reaches the page whole (no move starts without motion).
maximized() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
sleep 1
read -r x0 y0 < <(position)
xdotool mousemove $((x0 + 450)) $((y0 + 20)); sleep 0.3
xdotool click --repeat 2 --delay 120 1
wait_for 30 maximized && pass "a double click on the drag strip maximises" \
    || fail "a double click on the drag strip maximises" "$(xprop -id "$wid" _NET_WM_STATE)"
# Past the double-click time, or GTK counts the next press as the third of the last click.
sleep 1
read -r x0 y0 < <(position)
xdotool mousemove $((x0 + 450)) $((y0 + 20)); sleep 0.3
xdotool click --repeat 2 --delay 120 1
wait_for 30 sh -c "! xprop -id $wid _NET_WM_STATE | grep -q MAXIMIZED" && wait_for 30 size_is 1024x640 \
    && pass "a second double click restores" || fail "a second double click restores" "$(size)"

touch "$work/close"
wait_for 200 sh -c "! kill -0 $app 2>/dev/null"
if kill -0 "$app" 2>/dev/null; then
    fail "closing the window ends the program" "still running"
else
    wait "$app"; status=$?
    [ "$status" -eq 0 ] && pass "closing the window ends the program with status 0" \
        || fail "closing the window ends the program with status 0" "status $status"
fi
[ -d "$home/.local/share/com.fenwold.tobrisk" ] && pass "web view data folder under XDG_DATA_HOME" \
    || fail "web view data folder under XDG_DATA_HOME" "$(ls -a "$home/.local/share" 2>&1)"

# A second start on the same HOME finds what the page stored.
desktop_run "$home" "$work/reopen.log" GTK_MODULES="$module" TOBRISK_SMOKE_DIR="$work" TOBRISK_SMOKE_MODE=reopen
app=$desktop_app
wait_for 600 sh -c "! kill -0 $app 2>/dev/null"
if kill -0 "$app" 2>/dev/null; then
    fail "a second start closes again" "still running"
else
    wait "$app"; status=$?
    grep '^smoke: \(PASS\|FAIL\)' "$work/reopen.log"
    passed=$((passed + $(grep -c '^smoke: PASS' "$work/reopen.log")))
    failed=$((failed + $(grep -c '^smoke: FAIL' "$work/reopen.log")))
    [ "$status" -eq 0 ] && grep -q '^smoke: ready' "$work/reopen.log" && pass "a second start closes again" \
        || fail "a second start closes again" "status $status"
fi
finish
