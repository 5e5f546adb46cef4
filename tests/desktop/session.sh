# Starting the real program under a display of its own, with a fresh HOME: shared by the desktop
# smoke test and the desktop benchmark. Source it, then:
#   wait_for TENTHS CMD...             waits up to TENTHS/10 s for CMD to succeed
#   desktop_start_display DIR          Xvfb and openbox, logs in DIR; exports DISPLAY. Returns 1
#                                      when Xvfb fails, 2 when openbox fails, with the log in
#                                      $desktop_error
#   desktop_run HOME LOG [VAR=VALUE...] starts $BUILD_DIR/tobrisk (or $desktop_program) in the
#                                      background with HOME and the XDG folders under HOME, output
#                                      to LOG, plus the given variables (GTK_MODULES=... loads a
#                                      driving module); its pid is $desktop_app
#   desktop_stop                       ends every process started here (call it on exit)
desktop_pids=()
desktop_error=""
desktop_app=""

wait_for() {
    local tenths=$1 i; shift
    for ((i = 0; i < tenths; i++)); do "$@" && return 0; sleep 0.1; done
    return 1
}

desktop_start_display() {
    local dir=$1
    # Xvfb picks a free display number and writes it to fd 3.
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    desktop_pids+=($!)
    wait_for 100 test -s "$dir/display" || { desktop_error="$(cat "$dir/xvfb.log")"; return 1; }
    export DISPLAY=":$(head -n1 "$dir/display")"
    unset WAYLAND_DISPLAY
    export GDK_BACKEND=x11
    openbox >"$dir/openbox.log" 2>&1 &
    desktop_pids+=($!)
    wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
        || { desktop_error="$(cat "$dir/openbox.log")"; return 2; }
}

desktop_run() {
    local home=$1 log=$2
    shift 2
    # GSETTINGS_BACKEND: without a session bus, dconf would try to start one on every write.
    # The proxy variables send the update check that starts 8 s after launch to a closed loopback
    # port, so a test run never reaches out to the release host.
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        NO_AT_BRIDGE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 GSETTINGS_BACKEND=memory \
        https_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 no_proxy= NO_PROXY= "$@" \
        "${desktop_program:-${BUILD_DIR:?}/tobrisk}" >"$log" 2>&1 &
    desktop_app=$!
    desktop_pids+=($desktop_app)
}

desktop_stop() {
    local p
    for p in "${desktop_pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
