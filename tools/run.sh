#!/usr/bin/env bash
# Builds the optimised program in build/ and starts it in build/game/, its game folder. An empty
# build/game/GameData/ first gets the sample game: its data and, in build/game/roads/, the input scripts
# that play it (SABRELUNE_INPUT=roads/first-chapter.txt plays one).
set -euo pipefail
# An input script named from the caller's folder is found from the game folder too.
if [ -n "${SABRELUNE_INPUT:-}" ] && [ -e "$SABRELUNE_INPUT" ]; then
    SABRELUNE_INPUT="$(realpath "$SABRELUNE_INPUT")"
    export SABRELUNE_INPUT
fi
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target sabrelune sabrelune_sample_data -j "$(nproc)"
mkdir -p build/game/GameData
if [ -z "$(ls -A build/game/GameData)" ]; then
    build/SampleGame/sabrelune_sample_data build/game
fi
cd build/game
exec ../sabrelune "$@"
