#!/usr/bin/env bash
# Checks the house rules, builds the sanitized test build in build-test/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/check.sh
jobs="$(nproc)"
# CI builds cold: its folders compile in batches even where ccache is installed. The benchmarks build
# here too, under the sanitizers, and each runs once at its smallest (ctest's Bench.<name>).
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSABRELUNE_SANITIZE=ON -DSABRELUNE_BENCH=ON ${CI:+-DSABRELUNE_UNITY=ON}
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"
