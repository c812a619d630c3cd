#!/usr/bin/env bash
# Boots the real program over the generated boot data with the system sounds' cue list missing in every
# language folder. The bank is refused with a line on the standard error, and the boot goes on to the
# title without those sounds; once it shows the program is interrupted and must end in order.
# Arguments: the sample data writer, then the program.
set -euo pipefail
source "$(dirname "$0")/boot_until_title.sh"
writer="$1"
program="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$writer" .
rm GameData/Sound*/acb/system.acb.cues
boot_until_title "$program"
grep -q "Title screen shown." out.txt || fail "the boot did not reach the title within ${SABRELUNE_MAX_FRAMES:-any} frames"
grep -Eq "sound bank GameData/Sound[a-z_]*/acb/system.acb refused: its cue list is missing" err.txt ||
    fail "no line on the standard error says the bank was refused"
[ "$status" -eq 0 ] || fail "the program did not end cleanly (status $status)"
if grep -Eq "Sanitizer|runtime error|Cnt:[1-9]" out.txt err.txt; then
    fail "the run did not end in order"
fi
echo "the bank without its cue list was refused and the boot reached the title"
