#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration in build-tsan/ and plays the roads under it: every ctest entry
# named PlayThrough… or Road.…, or labelled "road". Fails on any report, in the test process or in a
# process it started (reports go to files, as a road's own runs write their output to their folder).
#   bash tools/tsan.sh            build what the roads need and run them
#   TSAN_JOBS=N                   build parallelism (3 by default)
#   TSAN_BUILD=folder             build folder (build-tsan by default)
#   TSAN_TEST_JOBS=N              roads run at once (1 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${TSAN_BUILD:-build-tsan}"
jobs="${TSAN_JOBS:-3}"
test_jobs="${TSAN_TEST_JOBS:-1}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSABRELUNE_TSAN=ON -DSABRELUNE_SANITIZE=OFF \
  -DSABRELUNE_BENCH=OFF >/dev/null
build_abs="$(cd "$build" && pwd)"

# The roads and the programs they run, from ctest's own list.
listing="$(ctest --test-dir "$build" --show-only=json-v1)"
roads_filter='.tests[] | select((.name | test("^(PlayThrough|Road\\.)"))
  or ([.properties[]? | select(.name == "LABELS") | .value[]] | index("road")))'
mapfile -t names < <(jq -r "$roads_filter | .name" <<<"$listing")
if [ "${#names[@]}" -eq 0 ]; then
  echo "tsan: ctest lists no road" >&2
  exit 1
fi
# A road's programs are the build outputs its command names (ninja builds an output by its path); ctest
# names a command only once its program exists, so they are read from ctest's own test files.
mapfile -t targets < <(for name in "${names[@]}"; do
    find "$build" -name CTestTestfile.cmake -exec grep -hF "add_test([=[$name]=] " {} +
  done | grep -o '"[^"]*"' | tr -d '"' | while read -r arg; do
    case "$arg" in "$build_abs"/*) echo "${arg#"$build_abs"/}" ;; esac
  done | sort -u)
echo "tsan: roads ${names[*]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

reports="$build_abs/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
regex="^($(printf '%s\n' "${names[@]}" | sed 's/[][\.*^$()+?{}|]/\\&/g' | paste -sd '|'))\$"
status=0
TSAN_OPTIONS="suppressions=$root/tools/tsan-suppressions.txt log_path=$reports/report second_deadlock_stack=1 \
history_size=4 ${TSAN_OPTIONS:-}" ctest --test-dir "$build" -R "$regex" -j "$test_jobs" --output-on-failure || status=$?

mapfile -t files < <(grep -l "WARNING: ThreadSanitizer" "$reports"/* 2>/dev/null || true)
count=0
for file in "${files[@]}"; do
  count=$((count + $(grep -c "WARNING: ThreadSanitizer" "$file")))
done
if [ "$count" -gt 0 ]; then
  grep -h "^SUMMARY: ThreadSanitizer" "${files[@]}" | sort | uniq -c | sort -rn >&2
  echo "tsan: $count reports in ${#files[@]} processes, in $reports" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "tsan: the roads failed (status $status) without a race report" >&2
  exit "$status"
fi
echo "tsan: no report over ${#names[@]} roads"
