#!/usr/bin/env bash
# The 3D view in the real program: it draws the board whenever it is shown or what it shows
# changes, with no further input. Starts build/tobrisk under its own Xvfb and openbox; a GTK
# module (view3d_module.cpp) imports the IDF sample through the menu and its file dialog and
# tells where the view and its tabs are. Every click is a real X pointer click (xdotool), and
# what the view shows is read from the X server's pixels of the window, never from the page.
# Prints one line per check and "view3d: N passed, M failed"; exits non-zero on any failure.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$top/build}"
fixtures="${TOBRISK_FIXTURES:-$top/tests/fixtures}"
out="$top/test-output"
mkdir -p "$out"
work="$(mktemp -d /tmp/tobrisk-view3d.XXXXXX)"
. "$top/tests/desktop/session.sh"
. "$top/tests/desktop/checks.sh"
desktop_checks view3d

program="$BUILD_DIR/tobrisk"
module="$BUILD_DIR/tests/smoke/libtobrisk-view3d-smoke.so"
board="$fixtures/idf/idf3-sample.emn"
for f in "$program" "$module" "$board"; do
    [ -f "$f" ] || { fail "inputs exist" "$f is missing"; finish; }
done

start_display_or_finish

home="$work/home"
ctl="$work/ctl"
mkdir -p "$home" "$ctl"
desktop_run "$home" "$work/app.log" GTK_MODULES="$module" TOBRISK_VIEW3D_BOARD="$board" TOBRISK_VIEW3D_DIR="$ctl"
app=$desktop_app

imported() { grep -q '^view3d: \(imported\|FAIL\)' "$work/app.log" || ! kill -0 "$app" 2>/dev/null; }
wait_for 1800 imported
if grep -q '^view3d: imported' "$work/app.log"; then
    pass "the board imports through the menu ($(sed -n 's/^view3d: imported //p' "$work/app.log" | head -n1))"
else
    fail "the board imports through the menu" "$(grep '^view3d: FAIL' "$work/app.log" || echo "the program ended or hung")"
    finish
fi
wid="$(xdotool search --onlyvisible --classname tobrisk | head -n1)"
[ -n "$wid" ] || { fail "the main window is visible" "no window of class tobrisk"; finish; }

# where: asks the module where the tabs, the view and the split's grip are, until a view shows;
# sets tab3d_x/y, tab2d_x/y, view_x/y/w/h, mode and grip_x/y from its answer.
where() {
    local before line attempt
    for ((attempt = 0; attempt < 100; attempt++)); do
        before=$(grep -c '^view3d: where' "$work/app.log")
        touch "$ctl/where"
        wait_for 100 sh -c "[ \$(grep -c '^view3d: where' '$work/app.log') -gt $before ]" || return 1
        line=$(grep '^view3d: where' "$work/app.log" | tail -n1)
        case $line in *"where none"*) sleep 0.3; continue ;; esac
        read -r _ _ tab3d_x tab3d_y tab2d_x tab2d_y view_x view_y view_w view_h mode grip_x grip_y <<<"$line"
        return 0
    done
    return 1
}

# board_share NAME: the share of the view's pixels, as the X server holds them, in the board's
# green (lit and shaded: green well above red and blue); saves the shot as test-output/NAME.png.
board_share() {
    import -window "$wid" -crop "${view_w}x${view_h}+${view_x}+${view_y}" +repage "$work/shot.png" 2>/dev/null || { echo 0; return; }
    cp "$work/shot.png" "$out/$1.png"
    convert "$work/shot.png" -sample 50% -fx '(g > r + 0.1 && g > b + 0.04) ? 1 : 0' -format '%[fx:mean]' info: 2>/dev/null || echo 0
}

# The board's slab fills a good part of the fitted view; the green export button alone is well
# under a hundredth of it.
drawn_share=0.05
last_share=0
board_drawn() {
    last_share=$(board_share "$1")
    awk -v s="$last_share" -v t="$drawn_share" 'BEGIN { exit !(s >= t) }'
}
# Polls with a generous limit: a loaded CI machine may take seconds for the first frame.
expect_drawn() {
    local check=$1 shot=$2 i
    for ((i = 0; i < 30; i++)); do
        if board_drawn "$shot"; then pass "$check (board share $last_share)"; return 0; fi
        sleep 1
    done
    fail "$check" "board share $last_share of the view, below $drawn_share (test-output/$shot.png)"
}

click_at() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.2
    xdotool click 1
}

where || { fail "the module tells where the view is" "no answer"; finish; }
board_drawn view3d-2d >/dev/null
share_2d=$last_share
# A user looks at the 2D view for a few seconds before choosing 3D.
sleep 4
click_at "$tab3d_x" "$tab3d_y"
where && [ "$mode" = 3d ] || { fail "a real click on the 3D tab shows the 3D view" "mode $mode"; finish; }
expect_drawn "the 3D view draws the board after a real click on its tab, with no further input" view3d-shown
echo "view3d: the 2D view's own share was $share_2d"

# Back to 2D for a while, then 3D again.
click_at "$tab2d_x" "$tab2d_y"
sleep 3
click_at "$tab3d_x" "$tab3d_y"
where && [ "$mode" = 3d ]
expect_drawn "the 3D view draws again when its tab is shown again after the 2D view" view3d-shown-again

size_is() { [ "$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')" = "$1" ]; }
xdotool windowsize "$wid" 1200 720
wait_for 100 size_is 1200x720 || fail "the window resizes" "$(xdotool getwindowgeometry "$wid")"
sleep 1
where
expect_drawn "the 3D view draws the board after a window resize" view3d-resized

# The split's grip dragged 120 px to the right: the view narrows.
width_before=$view_w
xdotool mousemove --window "$wid" "$grip_x" "$grip_y"; sleep 0.3
xdotool mousedown 1; sleep 0.2
for step in 30 60 90 120; do xdotool mousemove --window "$wid" $((grip_x + step)) "$grip_y"; sleep 0.1; done
xdotool mouseup 1
sleep 1
where
if [ "$view_w" -lt "$width_before" ]; then
    expect_drawn "the 3D view draws the board after the split is dragged (view ${width_before} to ${view_w} px wide)" view3d-split
else
    fail "dragging the split narrows the view" "still $view_w px wide"
fi

touch "$ctl/theme"
wait_for 100 grep -q '^view3d: theme' "$work/app.log"
expect_drawn "the 3D view draws the board after a theme change ($(sed -n 's/^view3d: theme //p' "$work/app.log" | tail -n1))" view3d-theme

# The 3D view kept hidden while the 2D view shows: the window resized and the theme changed
# meanwhile, the 3D tab shown again draws the board at its new size with no further input.
where
click_at "$tab2d_x" "$tab2d_y"
sleep 1
xdotool windowsize "$wid" 1280 740
wait_for 100 size_is 1280x740 || fail "the window resizes" "$(xdotool getwindowgeometry "$wid")"
themes_before=$(grep -c '^view3d: theme' "$work/app.log")
touch "$ctl/theme"
wait_for 100 sh -c "[ \$(grep -c '^view3d: theme' '$work/app.log') -gt $themes_before ]"
sleep 1
where
click_at "$tab3d_x" "$tab3d_y"
where && [ "$mode" = 3d ]
expect_drawn "the 3D view draws the board when shown again after a resize and a theme change behind the 2D view" view3d-shown-after-resize

touch "$ctl/close"
wait_for 200 sh -c "! kill -0 $app 2>/dev/null"
kill -0 "$app" 2>/dev/null && fail "closing the window ends the program" "still running"
finish
