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
# The Windows program for its road under Wine (ctest's Windows.FirstChapter): cross-compiled in batches
# at one pass of the optimiser, only the program.
bash tools/deps.sh windows
SABRELUNE_WINDOWS_BUILD_ONLY=1 bash tools/windows.sh
# A failing case's lines come again at the end: a log read from its tail still names what failed.
if ! ctest --test-dir build-test --output-on-failure -j "$jobs"; then
    echo "== what failed =="
    grep -aE '^\[  FAILED  \]|: Failure$|^Expected|^  Actual|Which is:|ERROR: [A-Za-z]+Sanitizer|^SUMMARY: ' \
        build-test/Testing/Temporary/LastTest.log | tail -n 60 || true
    exit 1
fi
