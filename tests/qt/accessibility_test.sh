#!/usr/bin/env bash
# The Qt preview read over the accessibility bus (accessibility_test.py), in a D-Bus session of its
# own, on the X display in DISPLAY. Skips (77) without a display or without the bus's packages.
set -euo pipefail
driver=$1
here=$(dirname "$0")
if [ -z "${DISPLAY:-}" ]; then
    echo "skipped: no X display (DISPLAY is unset)"
    exit 77
fi
for tool in dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "skipped: python3-pyatspi is not installed"
    exit 77
fi
exec dbus-run-session -- /usr/bin/python3 "$here/accessibility_test.py" "$driver"
