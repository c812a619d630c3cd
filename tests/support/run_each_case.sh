#!/usr/bin/env bash
# Runs every case of a test program that matches a filter in a process of its own; fails if any fails.
set -uo pipefail
program="$1"
filter="$2"
cases=()
suite=""
while IFS= read -r line; do
  line="${line%%#*}"
  line="${line%"${line##*[![:space:]]}"}"
  [ -z "$line" ] && continue
  if [[ "$line" != " "* ]]; then
    suite="$line"
  else
    cases+=("${suite}${line#"${line%%[![:space:]]*}"}")
  fi
done < <("$program" --gtest_list_tests "--gtest_filter=$filter")
failed=0
for name in "${cases[@]}"; do
  "$program" "--gtest_filter=$name" --gtest_brief=1 || { echo "FAILED: $name"; failed=1; }
done
echo "${#cases[@]} cases run one process each"
exit "$failed"
