#!/usr/bin/env bash
# Runs the road that sets the Windows program's saved frames against the Linux device's records
# (WindowsFramesRoad in the roads' program), with the Windows program brought up to date in
# build-windows/ first. Skipped (77) where the cross compiler, Wine or the virtual display is missing.
# Arguments: the roads' program, the source root, a work folder.
set -euo pipefail
roads=$1
source_root=$2
work=$(realpath -m "$3")
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
    ! command -v xvfb-run >/dev/null; then
    echo "skipped: needs x86_64-w64-mingw32-g++-posix, wine and xvfb-run (bash tools/deps.sh windows)"
    exit 77
fi
mkdir -p "$work"
SABRELUNE_WINDOWS_BUILD_ONLY=1 bash "$source_root/tools/windows.sh" > "$work/build.txt" 2>&1 ||
    { tail -40 "$work/build.txt"; echo "the Windows program does not build"; exit 1; }
export WINEPREFIX="$work/../windows-prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
export SABRELUNE_WINDOWS_PROGRAM="$source_root/build-windows/sabrelune.exe"
start=$(date +%s)
status=0
"$roads" --gtest_filter='WindowsFramesRoad.*' || status=$?
echo "the road took $(($(date +%s) - start)) s"
exit "$status"
