# Sourced by every script and test that needs an X display of its own: a virtual one (Xvfb) on the
# first free display number, which Xvfb itself picks and reports (-displayfd), so that scripts that
# run side by side never take the same one.
#
#   start_virtual_display    starts it and exports DISPLAY; returns non-zero when Xvfb cannot start
#   stop_virtual_display     ends the display that start_virtual_display started

start_virtual_display() {
    command -v Xvfb >/dev/null || return 1
    local report
    report=$(mktemp)
    # -noreset: by default the server resets when its last client leaves, and a client that
    # connects during that reset is turned away ("could not connect to display"). Tests often
    # check the display with one short client and then start the program under test.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$report" >/dev/null 2>&1 &
    virtual_display_pid=$!
    local tries
    for tries in $(seq 1 200); do
        [ -s "$report" ] && break
        kill -0 "$virtual_display_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$report" ]; then
        rm -f "$report"
        stop_virtual_display
        return 1
    fi
    export DISPLAY=":$(tr -d '[:space:]' <"$report")"
    rm -f "$report"
}

stop_virtual_display() {
    if [ -n "${virtual_display_pid:-}" ]; then
        kill "$virtual_display_pid" 2>/dev/null || true
        wait "$virtual_display_pid" 2>/dev/null || true
        virtual_display_pid=
    fi
}
