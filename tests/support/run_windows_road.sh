#!/usr/bin/env bash
# Plays the first chapter's road with the Windows program under Wine, as tools/windows.sh runs it, and
# with the Linux program, each in a fresh game folder: both must end with status 0, print the same
# result line and leave the same save file, byte for byte. The Windows program is brought up to date in
# build-windows/ first. Skipped (77) where the cross compiler, Wine or the virtual display is missing.
# Arguments: the sample game writer, the Linux program, the source root, a work folder.
set -euo pipefail
writer=$1
program=$2
source_root=$3
work=$4
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
    ! command -v xvfb-run >/dev/null; then
    echo "skipped: needs x86_64-w64-mingw32-g++-posix, wine and xvfb-run (bash tools/deps.sh windows)"
    exit 77
fi
SABRELUNE_WINDOWS_BUILD_ONLY=1 bash "$source_root/tools/windows.sh" > "$work.build.txt" 2>&1 ||
    { tail -40 "$work.build.txt"; echo "the Windows program does not build"; exit 1; }
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
"$writer" "$work/linux"
"$writer" "$work/windows"
# A small window: the software renderer under Wine draws it in a fraction of the time; the play and
# the save do not depend on it.
printf '[System]\r\nWindowWidth=640\r\nWindowHeight=360\r\n' > "$work/windows/GameData/Config.ini"
fail() {
    echo "$1"
    exit 1
}
road=roads/first-chapter.txt
status=0
(cd "$work/linux" && SABRELUNE_INPUT=$road SABRELUNE_MAX_FRAMES=4000 "$program" > out.txt 2>&1) || status=$?
[ "$status" -eq 0 ] || { tail -40 "$work/linux/out.txt"; fail "the Linux program ended with status $status"; }
export WINEPREFIX="$work/../windows-prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
start=$(date +%s)
(cd "$work/windows" && SABRELUNE_INPUT=$road SABRELUNE_MAX_FRAMES=4000 \
    xvfb-run -a -s "-screen 0 1920x1080x24" wine "$source_root/build-windows/sabrelune.exe" > out.txt 2>&1) ||
    status=$?
echo "the Windows program played for $(($(date +%s) - start)) s"
[ "$status" -eq 0 ] || { tail -40 "$work/windows/out.txt"; fail "the Windows program ended with status $status"; }
linux_result=$(grep -E '^Result: ' "$work/linux/out.txt" || true)
# The Windows program's standard output ends its lines with CR LF.
windows_result=$(tr -d '\r' < "$work/windows/out.txt" | grep -E '^Result: ' || true)
[ -n "$linux_result" ] || { tail -40 "$work/linux/out.txt"; fail "the Linux program printed no result"; }
[ "$windows_result" = "$linux_result" ] ||
    { tail -60 "$work/windows/out.txt"; fail "the Windows result \"$windows_result\" is not \"$linux_result\""; }
grep -q 'Saved to savedata/SAVEDATA.' "$work/windows/out.txt" || fail "the Windows program saved nothing"
cmp "$work/linux/savedata/SAVEDATA" "$work/windows/savedata/SAVEDATA" ||
    fail "the Windows program's save differs from the Linux program's"
echo "$windows_result; the saves match"
