#!/usr/bin/env bash
# Boots the real program over the generated boot data in a fresh folder. The title must show before
# SABRELUNE_MAX_FRAMES (the README's count) closes the program; once it shows the program is
# interrupted (Ctrl-C closes it in order, as the frame limit does) and must end with status 0 and an
# exit memory report without a live block.
# Arguments: the sample data writer, then the program.
set -euo pipefail
source "$(dirname "$0")/boot_until_title.sh"
writer="$1"
program="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$writer" .
boot_until_title "$program"
grep -q "Title screen shown." out.txt || fail "the title was not reached within ${SABRELUNE_MAX_FRAMES:-any} frames"
[ "$status" -eq 0 ] || fail "the program did not end cleanly (status $status)"
grep -q "\[MemoryInfo\]" out.txt err.txt || fail "no memory report at exit"
if grep -Eq "Cnt:[1-9]" out.txt err.txt; then
    fail "the exit memory report lists a live block"
fi
echo "reached the title and ended cleanly"
