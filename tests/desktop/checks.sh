# The check counting of the desktop test scripts. Source it after session.sh and set $work, then
# call `desktop_checks LABEL`: pass and fail print "LABEL: PASS|FAIL …"; finish prints the
# program's last output lines (from $work/app.log) when a check failed, then
# "LABEL: N passed, M failed", and exits non-zero unless every check passed.
desktop_checks() {
    check_label=$1
    passed=0 failed=0
    trap desktop_checks_cleanup EXIT
}
desktop_checks_cleanup() {
    desktop_stop
    rm -rf "$work"
}
pass() { echo "$check_label: PASS $1"; passed=$((passed + 1)); }
fail() { echo "$check_label: FAIL $1: $2"; failed=$((failed + 1)); }
finish() {
    if ((failed)) && [ -f "$work/app.log" ]; then
        echo "-- program output (last 40 lines)"; grep -v "^$check_label: " "$work/app.log" | tail -40
    fi
    echo "$check_label: $passed passed, $failed failed"
    ((failed == 0 && passed > 0))
    exit $?
}
# A display of our own with a window manager (session.sh), or a failed check and the end.
start_display_or_finish() {
    desktop_start_display "$work"
    case $? in
        1) fail "Xvfb starts" "$desktop_error"; finish ;;
        2) fail "openbox starts" "$desktop_error"; finish ;;
    esac
}
