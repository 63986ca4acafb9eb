# Sourced by the package tests: failing with a reason, and a program's window on the X display.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Skips the test (ctest's SKIP_RETURN_CODE) when there is no display to show a window on.
need_display() {
    if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
        echo "No X display (DISPLAY unset or unreachable): the start of the program is not tried."
        exit 77
    fi
}

# Sets window_id to the first viewable window of the program (pid) whose title matches the
# pattern, once one appears within the seconds given; fails otherwise, and when the program ends
# before. The pid keeps apart the windows of other tests on the same display.
wait_for_window() {
    local pattern=$1 pid=$2 seconds=$3
    local deadline=$((SECONDS + seconds)) status
    while [ $SECONDS -lt $deadline ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            status=0
            wait "$pid" || status=$?
            fail "the program ended (status $status) before its window appeared"
        fi
        window_id=$(xdotool search --all --onlyvisible --pid "$pid" --name "$pattern" 2>/dev/null || true)
        window_id=${window_id%%$'\n'*}
        [ -z "$window_id" ] || return 0
        sleep 0.1
    done
    fail "no window titled like '$pattern' within $seconds s"
}

# Waits for the program to end within the seconds given and sets end_status to its exit status;
# kills it and fails when it is still running then.
wait_for_end() {
    local pid=$1 seconds=$2
    local deadline=$((SECONDS + seconds))
    while kill -0 "$pid" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill "$pid" 2>/dev/null || true
            fail "the program was still running $seconds s after its window was asked to close"
        fi
        sleep 0.1
    done
    end_status=0
    wait "$pid" || end_status=$?
}

# A program that a failed check leaves running is ended with the test.
program_pid=
end_program_left_running() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid" || true; fi
}
trap end_program_left_running EXIT

# Sets question to the program's question box after 確認 ("転送しました。終了しますか？", captioned
# with the title without the mode) once it is up within the seconds given; fails otherwise.
wait_for_question() {
    local pid=$1 seconds=$2
    local deadline=$((SECONDS + seconds))
    while [ $SECONDS -lt $deadline ]; do
        question=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Lotwright\(Light\) Ver1\.0 $' \
            2>/dev/null | head -n 1 || true)
        [ -z "$question" ] || return 0
        sleep 0.1
    done
    fail "no question to quit after 確認 (a notice instead?)"
}

# The window's title as the program set it (UTF-8).
window_title() {
    xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# Waits until the window's title is the one given: the window appears first, and the program
# sets its title a moment later, once its start-up has run.
wait_for_title() {
    local id=$1 expected=$2 seconds=$3
    local deadline=$((SECONDS + seconds)) title
    while [ $SECONDS -lt $deadline ]; do
        title=$(window_title "$id")
        [ "$title" != "$expected" ] || return 0
        sleep 0.1
    done
    fail "window title '$title' after $seconds s, not '$expected'"
}
