#!/usr/bin/env bash
# Builds the optimised program in build/ and starts it in build/game/, its game folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target sabrelune -j "$(nproc)"
mkdir -p build/game/GameData
cd build/game
exec ../sabrelune "$@"
