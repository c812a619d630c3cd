#!/usr/bin/env bash
# Creates every shader of the sample data on a real Direct3D 11 device: the sample data is written here,
# a small Windows program is cross-compiled and run under Wine on a virtual display. Skipped (77) where
# the cross compiler, Wine or the virtual display is missing.
# Usage: shader-creation.sh <sample data program> <source root> <work folder>
set -euo pipefail
data_program=$1
source_root=$2
work=$3
cxx=$(command -v x86_64-w64-mingw32-g++-posix || true)
if [[ -z "$cxx" ]] || ! command -v wine >/dev/null || ! command -v xvfb-run >/dev/null; then
    echo "skipped: needs x86_64-w64-mingw32-g++-posix, wine and xvfb-run (tools/deps.sh installs them)"
    exit 77
fi
mkdir -p "$work"
rm -rf "$work/game"
"$data_program" "$work/game"
"$cxx" -std=c++20 -O1 -Wall -Wextra -Werror -I"$source_root" "$source_root/tests/windows/ShaderCreation.cpp" \
    "$source_root/SampleGame/Writers/ShaderBytecodeWriter.cpp" -o "$work/ShaderCreation.exe" \
    -ld3d11 -ld3dcompiler -static
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
# Wine sees the root as drive Z:. The prefix is made under the display: one made without it keeps no
# graphics driver.
game="Z:$(realpath "$work/game" | tr / '\\')"
xvfb-run -a wine "$work/ShaderCreation.exe" "$game" 2>&1 | grep -v '^X connection'
exit "${PIPESTATUS[0]}"
