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
    # The program starts xclip to keep the clipboard after it ends; a Japanese font draws its texts,
    # and a colour emoji font the emoji of a listing.
    dpkg-deb -f "$deb" Depends | grep -qw 'xclip' || fail "Depends lacks xclip: $(dpkg-deb -f "$deb" Depends)"
    local recommends
    recommends=$(dpkg-deb -f "$deb" Recommends)
    grep -qE '(^|, )fonts-ipafont-gothic( \||,|$)' <<<"$recommends" ||
        fail "Recommends lacks fonts-ipafont-gothic: $recommends"
    grep -qE '(^|, )fonts-noto-color-emoji(,|$)' <<<"$recommends" ||
        fail "Recommends lacks fonts-noto-color-emoji as a package of its own: $recommends"

    # Files only (no directories), without the leading "./".
    local files
    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
    local wanted
    for wanted in usr/bin/bidloom usr/bin/bidloom-convert usr/share/metainfo/$app_id.metainfo.xml \
        usr/share/doc/bidloom/copyright usr/share/doc/bidloom/changelog.gz \
        usr/share/man/man1/bidloom.1.gz usr/share/man/man1/bidloom-convert.1.gz; do
        grep -qx "$wanted" <<<"$files" || fail "the package lacks /$wanted; it holds: $files"
    done
    # Nothing of the build's own: no test programs, libraries or headers.
    local stray
    stray=$(grep -v -e '^usr/bin/' -e '^usr/share/applications/' -e '^usr/share/icons/' \
        -e '^usr/share/pixmaps/' -e '^usr/share/metainfo/' -e '^usr/share/doc/' \
        -e '^usr/share/man/man1/' -e '^usr/share/lintian/overrides/bidloom$' <<<"$files" || true)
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

    # Debian's documents: the machine-readable copyright file and the changelog of this version.
    head -n 1 "$root/usr/share/doc/bidloom/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not in the machine-readable format"
    # Each pipeline reads its input to the end: with pipefail, a reader that stops early (head,
    # grep -q) can end the writer before it is done, and the pipeline then fails on a match.
    zcat "$root/usr/share/doc/bidloom/changelog.gz" | sed -n 1p | grep "^bidloom ($version) " >/dev/null ||
        fail "changelog.gz does not begin with $version: $(zcat "$root/usr/share/doc/bidloom/changelog.gz" | head -n 1)"
    local page
    for page in bidloom bidloom-convert; do
        zcat "$root/usr/share/man/man1/$page.1.gz" | sed 's/\\-/-/g' | grep "^\.TH ${page^^} 1 .*$version" >/dev/null ||
            fail "the manual page $page(1) does not name version $version"
    done
    zcat "$root/usr/share/man/man1/bidloom.1.gz" | grep 'local/share/bidloom' >/dev/null ||
        fail "bidloom(1) does not say where the files go"
    # The pages say what the installed programs' --help says: bidloom-convert(1) is made from the
    # same texts, bidloom(1) names the same options and files.
    "$here/manual_agrees.py" texts "$root/usr/bin/bidloom-convert" \
        "$root/usr/share/man/man1/bidloom-convert.1.gz" || fail "bidloom-convert(1) and --help differ"
    "$here/manual_agrees.py" names "$root/usr/bin/bidloom" "$root/usr/share/man/man1/bidloom.1.gz" ||
        fail "bidloom(1) and --help differ"
    # Debian's own checks: no error, and no warning that the packaging files do not explain.
    if command -v lintian >/dev/null; then
        local report
        report=$(lintian --fail-on error,warning "$deb" 2>&1) ||
            fail "lintian found errors or warnings:"$'\n'"$report"
        echo "lintian: ${report:-no errors or warnings}"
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

    check_help "$root/usr/bin/bidloom"
    confirm_as_ordinary_user
    confirm_as_root_in_usr_bin
}

# --help answers without a display and names the one folder where the files go for the user who
# asks: PROGRAM's own folder, which the user may write, unless a folder is given.
check_help() {
    local program=$1 expected=${2:-$(dirname "$(realpath "$1")")/} usage status=0
    usage=$(timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=/home/seller \
        XDG_DATA_HOME= "$program" --help </dev/null 2>&1) || status=$?
    [ $status -eq 0 ] || fail "bidloom --help ended with status $status: $usage"
    grep -q '^Usage: bidloom \[FILE\]' <<<"$usage" || fail "bidloom --help printed: $usage"
    local named
    named=$(grep -A1 'writes them into:$' <<<"$usage" | tail -n 1)
    [ "$named" = "  $expected" ] || fail "bidloom --help names '$named', not '  $expected': $usage"
    # One folder, not both.
    [ "$(grep -c -e '^  /' <<<"$usage")" -eq 1 ] || fail "bidloom --help names more than one folder: $usage"
    echo "ok: bidloom --help without a display names $expected"
}

# The installed program in a folder that only root may write, started by an ordinary user: 実行
# and 確認 write both files, byte for byte, into that user's data folder and ask whether to quit.
confirm_as_ordinary_user() {
    local seller=65534
    [ "$(id -u)" -eq 0 ] || seller=$(id -u)
    # Under /tmp, which every user may pass through, unlike the build folder's parents perhaps.
    scratch=$(mktemp -d)
    trap 'end_program_left_running; rm -rf "$scratch"' EXIT
    chmod 755 "$scratch"
    local root=$scratch/root home=$scratch/home
    dpkg-deb -x "$deb" "$root"
    mkdir -p "$home"
    # The listing: "abc" and "＃bold＃" (81 94 is ＃), each line ending with CR LF.
    printf 'abc\r\n\x81\x94bold\x81\x94\r\n' >"$scratch/listing.txt"
    chmod 644 "$scratch/listing.txt"
    local as_seller=()
    if [ "$(id -u)" -eq 0 ]; then
        chown "$seller:$seller" "$home"
        as_seller=(setpriv --reuid="$seller" --regid="$seller" --clear-groups)
    else
        chmod a-w "$root/usr/bin"
    fi
    "${as_seller[@]}" env HOME="$home" xdpyinfo >/dev/null 2>&1 ||
        fail "user $seller may not use the display $DISPLAY"

    (cd / && exec "${as_seller[@]}" env -u XDG_DATA_HOME HOME="$home" LC_ALL=C.UTF-8 \
        "$root/usr/bin/bidloom" "$scratch/listing.txt") &
    local pid=$!
    program_pid=$pid
    wait_for_window 'Lotwright' "$pid" 15
    wait_for_title "$window_id" 'Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］' 10
    # 実行 and 確認 are the same button, BT_1, at the window's left under the edit box.
    xdotool mousemove --window "$window_id" 60 212 click 1
    wait_for_title "$window_id" 'Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］' 10
    xdotool mousemove --window "$window_id" 60 212 click 1
    wait_for_question "$pid" 10

    local data=$home/.local/share/bidloom
    cmp "$data/bdl_text.txt" <(printf 'abc\r\n\x81\x94bold\x81\x94\r\n') ||
        fail "bdl_text.txt in $data differs"
    cmp "$data/bdl_html.txt" <(printf 'abc<BR>\r\n\x81\x94bold\x81\x94<BR>\r\n') ||
        fail "bdl_html.txt in $data differs"
    [ "$(ls -A "$root/usr/bin" | sort | tr '\n' ' ')" = "bidloom bidloom-convert " ] ||
        fail "files beside the installed program: $(ls -A "$root/usr/bin")"
    # はい, the default button, ends the program.
    xdotool windowfocus --sync "$question" key Return
    wait_for_end "$pid" 10
    [ "$end_status" -eq 0 ] || fail "はい ended the program with status $end_status"
    echo "ok: an ordinary user's 確認 wrote both files into $data and asked whether to quit"
}

# The program in /usr/bin itself, where root may create files, run by root (as with `sudo bidloom`):
# --help names root's data folder, and 実行 and 確認 write both files there, nothing into /usr/bin.
# /usr/bin is this machine's own, with the package's two programs laid over it (overlayfs) in a mount
# namespace of the test's own, so that nothing is installed and nothing outlives the test.
confirm_as_root_in_usr_bin() {
    if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
        echo "note: not root, or no unshare: the program in /usr/bin run by root is not tried"
        return 0
    fi
    local layer=$scratch/usr-bin home=$scratch/root-home
    mkdir -p "$layer/upper" "$layer/work" "$home"
    cp -p "$scratch/root/usr/bin/bidloom" "$scratch/root/usr/bin/bidloom-convert" "$layer/upper/"
    local in_usr_bin=(unshare --mount --propagation private sh -c
        "mount -t overlay overlay -o lowerdir=/usr/bin,upperdir=$layer/upper,workdir=$layer/work /usr/bin && exec \"\$@\"" sh)
    if ! "${in_usr_bin[@]}" true 2>/dev/null; then
        echo "note: no overlay can be mounted on /usr/bin here: the program in /usr/bin is not tried"
        return 0
    fi
    local usage
    usage=$("${in_usr_bin[@]}" env -u DISPLAY -u XDG_DATA_HOME HOME="$home" /usr/bin/bidloom --help) ||
        fail "/usr/bin/bidloom --help failed"
    [ "$(grep -A1 'writes them into:$' <<<"$usage" | tail -n 1)" = "  $home/.local/share/bidloom/" ] ||
        fail "/usr/bin/bidloom --help, run by root, does not name root's data folder: $usage"

    (cd / && exec "${in_usr_bin[@]}" env -u XDG_DATA_HOME HOME="$home" LC_ALL=C.UTF-8 \
        /usr/bin/bidloom "$scratch/listing.txt") &
    local pid=$!
    program_pid=$pid
    wait_for_window 'Lotwright' "$pid" 15
    wait_for_title "$window_id" 'Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］' 10
    xdotool mousemove --window "$window_id" 60 212 click 1
    wait_for_title "$window_id" 'Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］' 10
    xdotool mousemove --window "$window_id" 60 212 click 1
    wait_for_question "$pid" 10

    local data=$home/.local/share/bidloom
    cmp "$data/bdl_text.txt" <(printf 'abc\r\n\x81\x94bold\x81\x94\r\n') ||
        fail "bdl_text.txt in root's $data differs"
    cmp "$data/bdl_html.txt" <(printf 'abc<BR>\r\n\x81\x94bold\x81\x94<BR>\r\n') ||
        fail "bdl_html.txt in root's $data differs"
    # What root's run added to /usr/bin is in the upper layer: nothing but the two programs.
    [ "$(ls -A "$layer/upper" | sort | tr '\n' ' ')" = "bidloom bidloom-convert " ] ||
        fail "files written into /usr/bin: $(ls -A "$layer/upper")"
    xdotool windowfocus --sync "$question" key Return
    wait_for_end "$pid" 10
    [ "$end_status" -eq 0 ] || fail "はい ended the program with status $end_status"
    echo "ok: root's 確認 with the program in /usr/bin wrote both files into $data, none into /usr/bin"
}

case "$step" in
    make) make_package ;;
    start) start_installed ;;
    *) fail "unknown step $step" ;;
esac
