#!/usr/bin/env bash
# The real bidloom read and driven over the accessibility bus, as the Orca screen reader reads it,
# in a D-Bus session of its own with the bus of AT-SPI, on an X display of its own; the seller's
# keys are given on that display (atspi_road.py says what is checked).
# Usage: atspi_road.sh <path of bidloom>. Exits 77 (skipped) without the tools or without Xvfb.
set -euo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
skip() {
    echo "skipped: $*"
    exit 77
}
for tool in dbus-run-session dbus-send xdotool Xvfb; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
[ -x "$launcher" ] || skip "$launcher is missing (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "pyatspi is missing (python3-pyatspi)"

# The session bus of the test's own, so that nothing else on the machine reads or answers it.
if [ -z "${BIDLOOM_ATSPI_SESSION:-}" ]; then
    export BIDLOOM_ATSPI_SESSION=1
    exec dbus-run-session -- "$0" "$@"
fi

source "$here/../../scripts/lib/virtual-display.sh"
launcher_pid=
cleanup() {
    if [ -n "$launcher_pid" ]; then kill "$launcher_pid" 2>/dev/null || true; fi
    stop_virtual_display
}
trap cleanup EXIT
start_virtual_display || { echo "FAIL: Xvfb did not start" >&2; exit 1; }

"$launcher" --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!
# Asked without starting it: the session would start a launcher of its own for a call to it.
bus_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep 'boolean true' >/dev/null
}
for tries in $(seq 1 200); do
    bus_ready && break
    sleep 0.05
done
bus_ready || { echo "FAIL: the accessibility bus did not start" >&2; exit 1; }

/usr/bin/python3 "$here/atspi_road.py" "$binary"
