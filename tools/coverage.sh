#!/usr/bin/env bash
# How much of the game the input-only roads run: builds a gcov-instrumented configuration in
# build-coverage/, runs the roads alone (the ctest entries labelled road or named PlayThrough... or
# Road....; not the unit tests), then prints for each folder of the game the share of its functions and
# of its lines that they ran. Every object of the game's libraries counts, linked by a road or not, and
# a function or line that several objects include counts once.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$root/build-coverage"
jobs="${JOBS:-$(nproc)}"
bash tools/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DSABRELUNE_COVERAGE=ON -DSABRELUNE_BENCH=OFF >/dev/null

roads="$( (ctest --test-dir "$build" -N -L road; ctest --test-dir "$build" -N -R '^(PlayThrough|Road\.)') |
    sed -n 's/^ *Test *#[0-9]*: *//p' | sort -u)"
if [ -z "$roads" ]; then
    echo "coverage: no road among the tests" >&2
    exit 1
fi
echo "roads: $(echo "$roads" | paste -sd' ')"
cmake --build "$build" -j "$jobs" --target test_playthrough sabrelune sabrelune_sample_data
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "^($(echo "$roads" | sed 's/\./\\./g' | paste -sd'|'))\$"

# gcov's line and function records of every object of the game's libraries, summed per folder.
find "$build/CMakeFiles" -name '*.gcno' | grep -E '/CMakeFiles/(xellib|xelengine|game)\.dir/' |
    (cd "$build" && xargs gcov --branch-probabilities --stdout 2>/dev/null) |
    awk -v root="$root/" '
    BEGIN {
        n = split("Game Ui Menu Runtime Xellib Pomlib Common PostEffect", order, " ")
        for (i = 1; i <= n; ++i) wanted[order[i]] = 1
    }
    # A source path as gcov names it (absolute, or relative to the build folder) from the repository root.
    function repositoryPath(path) {
        if (index(path, root) == 1) return substr(path, length(root) + 1)
        while (sub(/^\.\.?\//, "", path)) {}
        return path
    }
    /^ *-: *0:Source:/ {
        file = $0
        sub(/^ *-: *0:Source:/, "", file)
        file = repositoryPath(file)
        dir = file
        sub(/\/.*/, "", dir)
        if (!(dir in wanted)) dir = ""
        next
    }
    dir == "" { next }
    /^function / {
        key = file SUBSEP $2
        functionDir[key] = dir
        if ($4 + 0 > 0) functionRan[key] = 1
        next
    }
    /^ *([0-9]+\*?|#####|=====): *[0-9]+:/ {
        split($0, field, ":")
        count = field[1]
        gsub(/ /, "", count)
        key = file SUBSEP (field[2] + 0)
        lineDir[key] = dir
        if (count != "#####" && count != "=====") lineRan[key] = 1
    }
    END {
        for (k in functionDir) { functions[functionDir[k]]++; if (k in functionRan) functionsRun[functionDir[k]]++ }
        for (k in lineDir) { lines[lineDir[k]]++; if (k in lineRan) linesRun[lineDir[k]]++ }
        printf "%-12s %24s %24s\n", "folder", "functions run", "lines run"
        for (i = 1; i <= n; ++i) {
            d = order[i]
            if (!(d in lines)) continue
            printf "%-12s %7d / %-7d %6.1f%% %7d / %-7d %6.1f%%\n", d "/", functionsRun[d], functions[d],
                   functions[d] ? 100 * functionsRun[d] / functions[d] : 0, linesRun[d], lines[d],
                   100 * linesRun[d] / lines[d]
        }
    }'
