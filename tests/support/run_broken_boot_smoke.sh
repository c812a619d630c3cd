#!/usr/bin/env bash
# Runs the real program over boot data it cannot boot from, in a fresh folder: with a sample data
# writer, the generated tree without its script variables; without one, an empty folder. A boot step
# fails, and the run must end by itself, in order, with the boot's failure status and one line that
# says why. SABRELUNE_MAX_FRAMES bounds the run.
# Arguments: the program, then optionally the sample data writer.
set -euo pipefail
program="$1"
writer="${2:-}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
if [ -n "$writer" ]; then
    "$writer" .
    rm GameData/Boot/script_variable.cat
fi
status=0
"$program" > out.txt 2>&1 || status=$?
fail() {
    tail -80 out.txt
    echo "$1"
    exit 1
}
[ "$status" -eq 2 ] || fail "the run ended with status $status, not the boot's failure status 2"
grep -q "boot step .* failed: .*; the run ends" out.txt || fail "no line says why the boot failed"
# The line names the file the user can mend: the script variables, or with no data at all the first
# file the boot asks for.
named="XmlScript.cat"
[ -n "$writer" ] && named="Boot/script_variable.cat"
grep -q "boot step .* failed: .*; files missing or damaged: .*$named" out.txt ||
    fail "the failure line does not name $named"
if grep -Eq "Sanitizer|runtime error" out.txt; then
    fail "the run did not end in order"
fi
if grep -Eq "Cnt:[1-9]" out.txt; then
    fail "the exit memory report lists a live block"
fi
echo "the failed boot ended the run in order"
