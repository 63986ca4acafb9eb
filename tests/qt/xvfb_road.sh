#!/usr/bin/env bash
# The real bidloom on an X display, driven from outside as a seller would: type a listing (Japanese
# included), Execute, Confirm, answer the question with Enter; then the clipboard, read back with
# xclip after the program has ended, and the two files in the program's folder.
# Usage: xvfb_road.sh <path of bidloom>. Exits 77 (skipped) without the tools, or with neither Xvfb
# nor a display.
set -euo pipefail
binary=$1
source "$(dirname "$0")/../../scripts/lib/virtual-display.sh"
for tool in xdotool xclip xxd; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    # Taking the clipboard back ends the xclip that bidloom left serving it; the taker itself
    # serves one request and ends.
    printf 'done' | xclip -selection clipboard -i -loops 1 2>/dev/null || true
    xclip -o -selection clipboard >/dev/null 2>&1 || true
    stop_virtual_display
    rm -rf "$work"
}
trap cleanup EXIT

# A display of the test's own where Xvfb is at hand, so that nothing else on a shared display (other
# programs, their clipboard owners) can get in the way; else the display the test was given.
if command -v Xvfb >/dev/null; then
    start_virtual_display || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
elif [ -z "${DISPLAY:-}" ]; then
    echo "skipped: no DISPLAY and no Xvfb"
    exit 77
fi
fail() {
    echo "FAIL: $*" >&2
    cat "$work/log" >&2
    exit 1
}

# Polls a command for up to $1 seconds.
within() {
    local seconds=$1
    shift
    local tries=$((seconds * 20))
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.05
    done
}
window_named() { xdotool search --all --pid "$pid" --name "$1" | sed -n 1p | grep .; }
title_of() { xdotool getwindowname "$1"; }
title_says() { title_of "$1" | grep "$2" >/dev/null; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# The program writes its files next to its own file.
cp "$binary" "$work/bidloom"
LC_ALL=C.UTF-8 "$work/bidloom" >"$work/log" 2>&1 &
pid=$!

main_title='^Lotwright\(Light\) Ver1\.0 ［'
within 10 window_named "$main_title" || fail "no window appeared"
form=$(window_named "$main_title")
title_says "$form" 'ＴＥＸＴモード' || fail "title: $(title_of "$form")"

xdotool windowfocus --sync "$form"
xdotool type --delay 20 'abc'
xdotool key Return
xdotool type --delay 100 '日本語ソ'

# Execute: BT_1 at 16,200, 88 x 24 in the client area. The pointer enters the button first, as a
# hand moves it there, then presses.
press_bt_1() {
    xdotool mousemove --window "$form" 60 212
    within 2 pointer_over_bt_1
    xdotool click 1
}
pointer_over_bt_1() { xdotool getmouselocation --shell | grep "WINDOW=$form" >/dev/null; }
press_bt_1
within 5 title_says "$form" 'ＨＴＭＬモード' || fail "Execute did not switch: $(title_of "$form")"

# Confirm, then the question box, captioned with the title's base alone.
press_bt_1
box_title='^Lotwright\(Light\) Ver1\.0 $'
within 5 window_named "$box_title" || fail "no question after Confirm"
box=$(window_named "$box_title")
xdotool windowfocus --sync "$box"
xdotool key Return  # Yes is the default
within 10 ended || fail "the program did not end after Yes"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status"

hex() { xxd -p "$1" | tr -d '\n'; }
# abc CR LF 日本語ソ in code page 932 (ソ ends in 5C).
[ "$(hex "$work/bdl_text.txt")" = "6162630d0a93fa967b8cea835c" ] || fail "bdl_text.txt: $(hex "$work/bdl_text.txt")"
[ "$(hex "$work/bdl_html.txt")" = "6162633c42523e0d0a93fa967b8cea835c3c42523e0d0a" ] ||
    fail "bdl_html.txt: $(hex "$work/bdl_html.txt")"

# The clipboard outlives the program: the HTML as UTF-8 text.
expected=$(printf 'abc<BR>\r\n日本語ソ<BR>\r\n' | xxd -p | tr -d '\n')
clipboard_holds_html() { [ "$(xclip -o -selection clipboard | xxd -p | tr -d '\n')" = "$expected" ]; }
within 5 clipboard_holds_html || fail "clipboard: $(xclip -o -selection clipboard | xxd -p)"
echo "bidloom on $DISPLAY: typed, executed, confirmed; files and clipboard as expected"
