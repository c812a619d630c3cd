#!/usr/bin/env bash
# Builds the optimised program in build/ and starts it in build/game/, its game folder. An empty
# build/game/GameData/ first gets the generated sample boot data.
set -euo pipefail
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
