#!/usr/bin/env bash
# The Debian package, made by CPack from this build: what it holds, whether its dependencies resolve
# on this machine, and whether the installed programs start.
#   deb_test.sh make  BUILD_DIR VERSION   makes the package into BUILD_DIR/package-test/ and checks it
#   deb_test.sh start BUILD_DIR VERSION   unpacks it into a scratch root and starts what it installed
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
[ $# -eq 3 ] || fail "usage: deb_test.sh make|start BUILD_DIR VERSION"
step=$1 build=$(cd "$2" && pwd) version=$3
out=$build/package-test
deb=$out/bidloom_${version}_amd64.deb
app_id=org.bidloom.Bidloom

make_package() {
    rm -rf "$out"
    mkdir -p "$out"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
        { cat "$out/cpack.log"; fail "cpack could not make the package"; }
    [ -f "$deb" ] || fail "no $(basename "$deb") in $out: $(ls "$out")"

    [ "$(dpkg-deb -f "$deb" Package)" = bidloom ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version: $(dpkg-deb -f "$deb" Version)"
    # The window program links Qt Widgets; without the dependency the .deb installs but cannot start.
    dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' ||
        fail "Depends lacks Qt Widgets: $(dpkg-deb -f "$deb" Depends)"

    # Files only (no directories), without the leading "./".
    local files
    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
    local wanted
    for wanted in usr/bin/bidloom usr/bin/bidloom-convert usr/share/metainfo/$app_id.metainfo.xml; do
        grep -qx "$wanted" <<<"$files" || fail "the package lacks /$wanted; it holds: $files"
    done
    # Nothing of the build's own: no test programs, libraries or headers.
    local stray
    stray=$(grep -v -e '^usr/bin/' -e '^usr/share/applications/' -e '^usr/share/icons/' \
        -e '^usr/share/pixmaps/' -e '^usr/share/metainfo/' -e '^usr/share/doc/' <<<"$files" || true)
    [ -z "$stray" ] || fail "files that do not belong in the package: $stray"
    [ "$(grep -c '^usr/bin/' <<<"$files")" -eq 2 ] || fail "programs other than the two: $files"

    local root=$out/root
    dpkg -x "$deb" "$root"
    # The desktop entry starts the installed program with its installed icon, and the AppStream
    # metadata names that entry.
    local entries
    entries=$(ls "$root/usr/share/applications/"*.desktop 2>/dev/null || true)
    [ "$(wc -w <<<"$entries")" -eq 1 ] || fail "not one desktop entry but: '$entries'"
    local entry=$entries
    local exec icon
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" | head -n 1)
    icon=$(sed -n 's/^Icon=//p' "$entry" | head -n 1)
    [ "$(basename "$exec")" = bidloom ] || fail "the desktop entry starts '$exec'"
    [ -x "$root/usr/bin/$(basename "$exec")" ] || fail "'$exec' of the desktop entry is not installed"
    [ -n "$icon" ] || fail "the desktop entry names no icon"
    { find "$root/usr/share/icons" "$root/usr/share/pixmaps" -name "$icon.png" 2>/dev/null || true; } |
        grep -q . ||
        fail "the icon '$icon' of the desktop entry is not installed"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "the desktop entry is not valid"
    fi
    local metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
    grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
        fail "the AppStream metadata does not name the desktop entry $(basename "$entry")"
    # A new version number comes with its release notes, in the metadata and in the changelog.
    local released noted
    released=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
    [ "$released" = "$version" ] || fail "the newest release in the AppStream metadata is '$released'"
    noted=$(sed -n 's/^## \([0-9][0-9.]*\).*/\1/p' "$here/../../CHANGELOG.md" | head -n 1)
    [ "$noted" = "$version" ] || fail "the newest version in CHANGELOG.md is '$noted'"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "$metainfo" || fail "the AppStream metadata is not valid"
    fi

    # The dependencies resolve from this machine's package sources, as `apt-get install ./...deb`
    # would need; --simulate changes nothing.
    if command -v apt-get >/dev/null; then
        apt-get install --simulate --no-install-recommends "$deb" >"$out/apt.log" 2>&1 ||
            { cat "$out/apt.log"; fail "apt-get cannot install the package here"; }
    fi
    echo "ok: $(basename "$deb")"
}

# Prints the program's --version line and checks it: the program's name, then the version.
check_version() {
    local program=$1 line status=0
    # No display: asking for the version must not need a window.
    line=$(timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version \
        </dev/null) || status=$?
    [ $status -eq 0 ] || fail "$(basename "$program") --version ended with status $status"
    [ "$(head -n 1 <<<"$line")" = "$(basename "$program") $version" ] ||
        fail "$(basename "$program") --version printed '$line', not '$(basename "$program") $version'"
}

start_installed() {
    [ -f "$deb" ] || fail "no package $deb (the package_deb test makes it)"
    local root=$out/start-root
    rm -rf "$root"
    dpkg -x "$deb" "$root"
    check_version "$root/usr/bin/bidloom-convert"
    check_version "$root/usr/bin/bidloom"

    need_display
    # Started from elsewhere, as a desktop starts it: the program finds its folder by itself.
    (cd / && exec "$root/usr/bin/bidloom") &
    local pid=$!
    program_pid=$pid
    wait_for_window 'Lotwright' "$pid" 15
    # The start-up sequence gives the built window the title of TEXT mode.
    wait_for_title "$window_id" 'Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］' 10
    python3 "$here/close_window.py" "$window_id"
    wait_for_end "$pid" 10
    [ "$end_status" -eq 0 ] || fail "closing the window ended the program with status $end_status"
    echo "ok: the installed program showed its window and ended when it was closed"
}

case "$step" in
    make) make_package ;;
    start) start_installed ;;
    *) fail "unknown step $step" ;;
esac
