# Sourced by the scripts that run tests: a Wine prefix of the tree's own and a virtual X display.

source "$(dirname "${BASH_SOURCE[0]}")/virtual-display.sh"

start_test_environment() {
    export WINEPREFIX="${BIDLOOM_WINEPREFIX:-$root/build/wine}"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEARCH=win64
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Creating the Wine prefix $WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w || true
    fi
    if [ -z "${BIDLOOM_KEEP_DISPLAY:-}" ]; then
        start_virtual_display || { echo "Xvfb did not start" >&2; return 1; }
    fi
    # With no window manager on the virtual display, Wine waits two seconds for each top-level
    # window it takes off the screen unless it manages the windows itself. Set once the display is
    # there, since the Wine session that this starts keeps the display it was started with.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
    # Wine's own title bars and message boxes fall back to "MS UI Gothic" for Japanese, as a
    # Japanese Windows does; the IPA gothic face stands in for it.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /d IPAPGothic /f >/dev/null 2>&1 || true
    trap stop_test_environment EXIT
}

stop_test_environment() {
    wineserver -k >/dev/null 2>&1 || true
    stop_virtual_display
}
