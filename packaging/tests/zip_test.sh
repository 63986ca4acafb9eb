#!/usr/bin/env bash
# The Windows zip, made by CPack from this build: what it holds, that the programs need no DLL
# besides Windows' own, the read-me in Shift-JIS, and that the unpacked programs start (under Wine).
#   zip_test.sh make  BUILD_DIR VERSION   makes the zip into BUILD_DIR/package-test/ and checks it
#   zip_test.sh start BUILD_DIR VERSION   unpacks it into a scratch folder and starts the programs
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
[ $# -eq 3 ] || fail "usage: zip_test.sh make|start BUILD_DIR VERSION"
step=$1 build=$(cd "$2" && pwd) version=$3
out=$build/package-test
folder=bidloom-$version-windows-x86_64
zip=$out/$folder.zip

make_package() {
    rm -rf "$out"
    mkdir -p "$out"
    cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
        { cat "$out/cpack.log"; fail "cpack could not make the zip"; }
    [ -f "$zip" ] || fail "no $(basename "$zip") in $out: $(ls "$out")"

    # One folder with the two programs and the read-me, nothing else.
    local files wanted
    files=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
    wanted=$(printf '%s\n' "$folder/README.txt" "$folder/bidloom-convert.exe" "$folder/bidloom.exe" | sort)
    [ "$files" = "$wanted" ] || fail "the zip holds:"$'\n'"$files"$'\n'"instead of:"$'\n'"$wanted"

    local root=$out/root
    unzip -q "$zip" -d "$root"
    # Statically linked: a seller's Windows has none of the compiler's runtime DLLs.
    local program dlls foreign
    for program in bidloom.exe bidloom-convert.exe; do
        dlls=$(x86_64-w64-mingw32-objdump -p "$root/$folder/$program" | sed -n 's/^\s*DLL Name: //p')
        [ -n "$dlls" ] || fail "$program: no imported DLLs found (not a Windows program?)"
        foreign=$(grep -i -e '^lib' -e '^qt' <<<"$dlls" || true)
        [ -z "$foreign" ] || fail "$program needs DLLs that Windows does not have: $foreign"
    done

    # Its manifest lets bidloom.exe use paths longer than 260 characters where Windows allows them.
    grep -aq '<longPathAware[^>]*>true</longPathAware>' "$root/$folder/bidloom.exe" ||
        fail "bidloom.exe does not declare itself long-path aware"

    # The read-me: the tree's UTF-8 text with the version filled in, as Shift-JIS with CR LF.
    local readme=$root/$folder/README.txt decoded expected
    decoded=$(iconv -f CP932 -t UTF-8 "$readme") || fail "README.txt is not Shift-JIS"
    expected=$(sed "s/@PROJECT_VERSION@/$version/g" "$here/../readme-ja.txt" | sed 's/$/\r/')
    [ "$decoded" = "$expected" ] || fail "README.txt differs from packaging/readme-ja.txt"
    local lines crlf
    lines=$(tr -cd '\n' <"$readme" | wc -c)
    crlf=$(grep -c $'\r$' "$readme" || true)
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "README.txt: $crlf of $lines lines end with CR LF"
    echo "ok: $(basename "$zip")"
}

# Checks the program's --version line: its name without ".exe", then the version.
check_version() {
    local program=$1 name line status=0
    name=$(basename "$program" .exe)
    line=$(timeout 30 wine "$program" --version </dev/null | tr -d '\r') || status=$?
    [ $status -eq 0 ] || fail "$name --version ended with status $status"
    [ "$(head -n 1 <<<"$line")" = "$name $version" ] ||
        fail "$name --version printed '$line', not '$name $version'"
}

# Checks that --help names the one folder where 確認 writes the files (Windows' name of it).
check_help() {
    local program=$1 expected=$2 said status=0
    said=$(timeout 30 wine "$program" --help </dev/null | tr -d '\r') || status=$?
    [ $status -eq 0 ] || fail "bidloom --help ended with status $status"
    grep -q '^Usage: bidloom.exe' <<<"$said" || fail "bidloom --help printed no usage: $said"
    [ "$(tail -n 1 <<<"$said")" = "  $expected" ] ||
        fail "bidloom --help names '$(tail -n 1 <<<"$said")', not '  $expected'"
}

start_unpacked() {
    [ -f "$zip" ] || fail "no zip $zip (the package_zip test makes it)"
    command -v wine >/dev/null || fail "wine is not installed"
    local root=$out/start-root
    # A run killed while its program folder was immutable leaves it so.
    if [ -d "$root" ] && command -v chattr >/dev/null; then chattr -R -i "$root" 2>/dev/null || true; fi
    rm -rf "$root"
    unzip -q "$zip" -d "$root"
    local programs=$root/$folder
    check_version "$programs/bidloom-convert.exe"

    need_display
    check_version "$programs/bidloom.exe"
    check_help "$programs/bidloom.exe" "$(winepath -w "$programs")\\"
    (cd / && exec wine "$programs/bidloom.exe") &
    local pid=$!
    program_pid=$pid
    wait_for_window 'Lotwright' "$pid" 30
    # The start-up sequence gives the built window the title of TEXT mode.
    wait_for_title "$window_id" 'Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］' 10
    python3 "$here/close_window.py" "$window_id"
    wait_for_end "$pid" 15
    [ "$end_status" -eq 0 ] || fail "closing the window ended the program with status $end_status"
    echo "ok: the unpacked program showed its window and ended when it was closed"
    confirm_in_a_read_only_folder "$programs"
}

# The unpacked programs in a folder where no file can be made (immutable, which even root's Wine
# cannot write to): 実行 and 確認 write both files, byte for byte, into the user's own data folder
# and ask whether to quit.
confirm_in_a_read_only_folder() {
    local programs=$1
    if [ "$(id -u)" -ne 0 ] || ! command -v chattr >/dev/null; then
        echo "note: not root, or no chattr: the read-only program folder is not tried"
        return 0
    fi
    local data
    data=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")/Bidloom
    rm -rf "$data"
    # The listing: "abc" and "＃bold＃" (81 94 is ＃), each line ending with CR LF.
    local listing=$out/listing.txt
    printf 'abc\r\n\x81\x94bold\x81\x94\r\n' >"$listing"
    chattr +i "$programs" || { echo "note: chattr +i refused: not tried"; return 0; }
    immutable_folder=$programs
    trap 'chattr -i "$immutable_folder" 2>/dev/null || true; end_program_left_running' EXIT
    touch "$programs/probe" 2>/dev/null && fail "the program folder is still writable"
    check_help "$programs/bidloom.exe" "$(winepath -w "$data")\\"

    (cd / && exec wine "$programs/bidloom.exe" "$(winepath -w "$listing")") &
    local pid=$!
    program_pid=$pid
    wait_for_window 'Lotwright' "$pid" 30
    wait_for_title "$window_id" 'Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］' 10
    # The edit box has the focus: Tab reaches BT_1, whose key goes up as a click (実行, then 確認).
    xdotool windowfocus --sync "$window_id" key Tab key Return
    wait_for_title "$window_id" 'Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］' 10
    xdotool windowfocus --sync "$window_id" key Tab key Return
    wait_for_question "$pid" 10
    cmp "$data/bdl_text.txt" <(printf 'abc\r\n\x81\x94bold\x81\x94\r\n') ||
        fail "bdl_text.txt in $data differs"
    cmp "$data/bdl_html.txt" <(printf 'abc<BR>\r\n\x81\x94bold\x81\x94<BR>\r\n') ||
        fail "bdl_html.txt in $data differs"
    [ ! -e "$programs/bdl_text.txt" ] || fail "a file beside the program in a read-only folder"
    xdotool windowfocus --sync "$question" key Return
    wait_for_end "$pid" 15
    [ "$end_status" -eq 0 ] || fail "Yes ended the program with status $end_status"
    chattr -i "$programs"
    echo "ok: 確認 in a read-only program folder wrote both files into $data and asked whether to quit"
}

case "$step" in
    make) make_package ;;
    start) start_unpacked ;;
    *) fail "unknown step $step" ;;
esac
