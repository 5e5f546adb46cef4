#!/usr/bin/env bash
# Nothing typed is lost when the window closes. In the real program under its own Xvfb and
# openbox: the IDF sample is imported through the menu and autosaved, a Tj limit is typed into
# the Part tab and the window is closed about 0.1 s later, well inside the autosave's wait, once
# by the page's own Close button and once by the window manager (Alt+F4, which openbox turns
# into WM_DELETE_WINDOW). Started again, the program opens the project with the typed value.
# A save that fails keeps the window once and says why; a page whose web process hangs keeps the
# window no longer than the host's wait.
# The view3d module imports the board and runs the page scripts. Prints one line per check and
# "close: N passed, M failed"; exits non-zero on any failure.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$top/build}"
fixtures="${TOBRISK_FIXTURES:-$top/tests/fixtures}"
work="$(mktemp -d /tmp/tobrisk-close.XXXXXX)"
. "$top/tests/desktop/session.sh"
. "$top/tests/desktop/checks.sh"
desktop_checks close

program="$BUILD_DIR/tobrisk"
module="$BUILD_DIR/tests/smoke/libtobrisk-view3d-smoke.so"
board="$fixtures/idf/idf3-sample.emn"
for f in "$program" "$module" "$board"; do
    [ -f "$f" ] || { fail "inputs exist" "$f is missing"; finish; }
done
start_display_or_finish

log="$work/app.log"
said() {
    local n
    n=$(grep -c "^view3d: $1" "$log" 2>/dev/null)
    echo "${n:-0}"
}
# js BODY: runs the async function body in the page through the module; sets $answer.
js() {
    local before
    before=$(said js)
    printf '%s' "$1" >"$ctl/js.body"
    touch "$ctl/js"
    wait_for 300 sh -c "[ \$(grep -c '^view3d: js' '$log') -gt $before ]" || { answer="no answer"; return 1; }
    answer=$(grep '^view3d: js' "$log" | tail -n1 | sed 's/^view3d: js //')
}
ended() { ! kill -0 "$app" 2>/dev/null; }

# start HOME [BOARD]: the program on HOME, importing BOARD when given; waits for the page.
start() {
    ctl="$work/ctl"
    rm -rf "$ctl" && mkdir -p "$ctl"
    [ -f "$log" ] && cat "$log" >>"$work/earlier.log"
    desktop_run "$1" "$log" GTK_MODULES="$module" TOBRISK_VIEW3D_BOARD="${2:-}" TOBRISK_VIEW3D_DIR="$ctl"
    app=$desktop_app
    wait_for 1800 sh -c "grep -q '^view3d: \(imported\|shown\|FAIL\)' '$log' || ! kill -0 $app 2>/dev/null"
    grep -q '^view3d: \(imported\|shown\)' "$log"
}

# The first placement of the component list selected, and a value typed into its Tj limit field; the
# answer is "<group>=<field's value>". With "then-close" the page's own Close button is clicked
# 0.1 s after the typing.
type_tj() {
    js "
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  var row = null, input = null;
  for (var i = 0; i < 200 && !row; i++) {
    row = document.querySelector('[role=\"region\"][aria-label=\"Component list\"] [role=\"row\"][aria-label^=\"Group \"]');
    if (!row) await sleep(50);
  }
  if (!row) return 'no group row';
  var list = row.closest('[role=\"region\"]'), part = null;
  for (var k = 0; k < 100 && !part; k++) {
    part = list.querySelector('[role=\"row\"]:not([aria-label^=\"Group \"])');
    if (!part) { if (row.getAttribute('aria-expanded') !== 'true') row.click(); await sleep(50); }
  }
  if (!part) return 'no placement row';
  part.click();
  var press = function (el) {
    var o = { bubbles: true, cancelable: true, composed: true, button: 0, isPrimary: true, pointerType: 'mouse' };
    el.dispatchEvent(new PointerEvent('pointerdown', Object.assign({ buttons: 1 }, o)));
    el.dispatchEvent(new MouseEvent('mousedown', Object.assign({ buttons: 1 }, o)));
    el.dispatchEvent(new PointerEvent('pointerup', o));
    el.dispatchEvent(new MouseEvent('mouseup', o));
    el.dispatchEvent(new MouseEvent('click', o));
  };
  for (var t = 0; t < 100 && !input; t++) {
    var tab = Array.from(document.querySelectorAll('[role=\"tab\"]')).find(function (e) { return e.textContent.trim() === 'Part'; });
    if (tab && tab.getAttribute('aria-selected') !== 'true') press(tab);
    await sleep(50);
    input = document.querySelector(\"input[id\$='-tjLimit']\");
  }
  for (var j = 0; j < 200 && !input; j++) { input = document.querySelector(\"input[id\$='-tjLimit']\"); if (!input) await sleep(50); }
  if (!input) return 'no Tj limit field';
  if ('$1' !== '') {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '$1');
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }
  if ('${2:-}' === 'then-close') {
    setTimeout(function () { document.querySelector('button[aria-label=\"Close\"]').click(); }, 100);
  }
  return part.getAttribute('aria-label') + '=' + input.value;"
}

# One way of closing: import, autosave, type, close at once, start again, read the value back.
try_close() {
    local how=$1 value=$2 home="$work/home-$1" t0 t1
    mkdir -p "$home"
    start "$home" "$board" || { fail "$how: the board imports through the menu" "$(grep '^view3d: FAIL' "$log" || echo 'the program ended or hung')"; return; }
    # The import's own autosave binds the page to a new project file.
    if ! wait_for 150 sh -c "ls '$home/.tobrisk/'*.brevix >/dev/null 2>&1"; then
        fail "$how: the imported board is autosaved" "no project file in $home/.tobrisk"; return
    fi
    sleep 0.5
    local wid
    wid="$(xdotool search --onlyvisible --classname tobrisk | head -n1)"
    [ -n "$wid" ] && xdotool windowactivate --sync "$wid" 2>/dev/null
    t0=$(date +%s%N)
    if [ "$how" = "close-button" ]; then
        type_tj "$value" then-close
    else
        type_tj "$value"
        xdotool key --clearmodifiers alt+F4
    fi
    case $answer in *"=\"$value\""* | *"=$value\""*) ;; *) fail "$how: the value is typed" "$answer"; return ;; esac
    wait_for 100 ended
    t1=$(date +%s%N)
    if ! ended; then
        fail "$how: the window closes" "still running 10 s after the close"; return
    fi
    wait "$app"; local status=$?
    pass "$how: the window closes $(( (t1 - t0) / 1000000 )) ms after the typing, exit status $status"
    grep -q "window closed" "$log" && fail "$how: the page answered the close" "$(grep 'window closed' "$log")"

    start "$home" || { fail "$how: the program starts again" "no page"; return; }
    type_tj ""
    case $answer in
        *"=$value\""*) pass "$how: the typed Tj limit $value is there after a new start" ;;
        *) fail "$how: the typed Tj limit $value is there after a new start" "$answer" ;;
    esac
    touch "$ctl/close"
    wait_for 100 ended || kill "$app"
}

# A web process that hangs never keeps the window from closing: the host waits 5 s for the page.
hung_page() {
    local home="$work/home-hung" web t0 t1
    mkdir -p "$home"
    start "$home" || { fail "hung page: the program starts" "no page"; return; }
    web=$(pgrep -P "$app" -f WebKitWebProcess | head -n1)
    [ -n "$web" ] || { fail "hung page: its web process is found" "no WebKitWebProcess below $app"; return; }
    kill -STOP "$web"
    local wid
    wid="$(xdotool search --onlyvisible --classname tobrisk | head -n1)"
    [ -n "$wid" ] && xdotool windowactivate --sync "$wid" 2>/dev/null
    t0=$(date +%s%N)
    xdotool key --clearmodifiers alt+F4
    wait_for 150 ended
    t1=$(date +%s%N)
    kill -CONT "$web" 2>/dev/null
    kill "$web" 2>/dev/null
    if ! ended; then fail "hung page: the window closes" "still running 15 s after Alt+F4"; return; fi
    if grep -q "window closed after waiting 5 s" "$log"; then
        pass "hung page: the window closes $(( (t1 - t0) / 1000000 )) ms after Alt+F4, and the log says why"
    else
        fail "hung page: the log says why the window closed" "$(tail -n3 "$log")"
    fi
}

# A save that fails says so and keeps the window for that close; the next close goes.
failed_save() {
    local home="$work/home-failed" project wid
    mkdir -p "$home"
    start "$home" "$board" || { fail "failed save: the board imports" "no board"; return; }
    wait_for 150 sh -c "ls '$home/.tobrisk/'*.brevix >/dev/null 2>&1" || { fail "failed save: the board is autosaved" "no file"; return; }
    sleep 0.5
    # The project file becomes a folder that holds a file: no save can replace it (as root too).
    project=$(ls "$home/.tobrisk/"*.brevix | head -n1)
    rm -f "$project" && mkdir -p "$project/kept"
    wid="$(xdotool search --onlyvisible --classname tobrisk | head -n1)"
    [ -n "$wid" ] && xdotool windowactivate --sync "$wid" 2>/dev/null
    type_tj 150
    xdotool key --clearmodifiers alt+F4
    sleep 2
    if ended; then fail "failed save: the window stays for that close" "the program ended"; return; fi
    js "
  for (var i = 0; i < 100; i++) {
    var t = document.body.innerText;
    if (t.indexOf('Tobrisk stayed open') >= 0) return t.slice(t.indexOf('Tobrisk stayed open'), t.indexOf('Tobrisk stayed open') + 400);
    await new Promise(function (r) { setTimeout(r, 50); });
  }
  return 'no notice';"
    case $answer in
        *"close the window again to quit without saving"*) pass "failed save: the window stays and says why and what to do" ;;
        *) fail "failed save: the window says why it stayed" "$answer" ;;
    esac
    xdotool windowactivate --sync "$wid" 2>/dev/null
    xdotool key --clearmodifiers alt+F4
    wait_for 100 ended
    if ended; then pass "failed save: the next close goes"; else fail "failed save: the next close goes" "still running"; fi
}

try_close close-button 140
try_close window-manager 7.7
failed_save
hung_page
finish
