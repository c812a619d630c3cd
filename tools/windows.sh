#!/usr/bin/env bash
# Builds the Windows program (build-windows/sabrelune.exe, cross-compiled with mingw-w64 against the
# real Windows, Direct3D 11, DXGI and input headers) and the sample game's generator for Linux (build/),
# fills the game folder build-windows/game/ as tools/run.sh fills build/game/, and runs the program
# there under Wine on a virtual display, with the caller's environment
# (SABRELUNE_INPUT=roads/first-chapter.txt plays a road). Installs what it needs when missing.
# SABRELUNE_WINDOWS_BUILD_ONLY=1 only builds the Windows program; SABRELUNE_JOBS caps the build jobs.
set -euo pipefail
if [ -n "${SABRELUNE_INPUT:-}" ] && [ -e "$SABRELUNE_INPUT" ]; then
    SABRELUNE_INPUT="$(realpath "$SABRELUNE_INPUT")"
    export SABRELUNE_INPUT
fi
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/deps.sh windows
# One pass of the optimiser is enough to play at full speed under Wine, and a cold build takes a third
# of the time of a full one; the folders compile in batches.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=tools/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DSABRELUNE_UNITY=ON -DSABRELUNE_TESTS=OFF -DSABRELUNE_BENCH=OFF
cmake --build build-windows --target sabrelune -j "${SABRELUNE_JOBS:-$(nproc)}"
[ -z "${SABRELUNE_WINDOWS_BUILD_ONLY:-}" ] || exit 0
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target sabrelune_sample_data -j "${SABRELUNE_JOBS:-$(nproc)}"
mkdir -p build-windows/game/GameData
if [ -z "$(ls -A build-windows/game/GameData)" ]; then
    build/SampleGame/sabrelune_sample_data build-windows/game
fi
export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wine}" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG="${WINEDEBUG:--all}"
cd build-windows/game
# Wine sees the root as drive Z:, and passes the environment on. Its display's "X connection" goodbye
# is no line of the program's.
set +e
xvfb-run -a -s "-screen 0 1920x1080x24" wine ../sabrelune.exe "$@" 2>&1 | grep -v '^X connection'
status=${PIPESTATUS[0]}
exit "$status"
