#!/usr/bin/env bash
# Plays the sample game's first road through the real program, as the README's run command does: a
# fresh folder with the sample game, SABRELUNE_INPUT naming the road's script. The program must play
# from the boot to a saved result and quit by the menu, print one line per scene, per result and per
# save, say each missing sound once, end with status 0 and a clean memory report, and leave a whole save.
# Then a script with a bad row must be refused with one line before anything starts.
# Arguments: the sample game writer, then the program.
set -euo pipefail
writer="$1"
program="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$writer" .
fail() {
    tail -80 out.txt
    echo "$1"
    exit 1
}
status=0
SABRELUNE_INPUT=roads/first-chapter.txt SABRELUNE_MAX_FRAMES=4000 "$program" > out.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the run ended with status $status"
# The story as the program tells it, in order.
grep -E '^(Scene: |Result: |Saved )' out.txt | uniq > story.txt
expected='Saved to savedata/SAVEDATA.
Scene: notices.
Scene: title.
Scene: menu.
Saved to savedata/SAVEDATA.
Scene: stage cp01_lv00spt.
Saved to savedata/SAVEDATA.
Scene: result.
RESULT
Scene: menu.
Saved to savedata/SAVEDATA.'
sed -E 's/^Result: .*$/RESULT/' story.txt > seen.txt
[ "$(cat seen.txt)" = "$expected" ] || { cat story.txt; fail "the scenes, the result and the saves are not the road's"; }
# The result's figures, as its screen shows them to the player: the road clears the chapter in 11 s of
# play for 1,600 points (the clear time and the ten-hit combos), rank A, and 2100 G paid out with the bonus.
grep -qx 'Result: time 11 s, score 1600, rank A, money 2100.' out.txt ||
    { grep '^Result: ' out.txt; fail "the result's figures are not the road's"; }
# The menu's quit ends the program, not the frame limit.
if grep -q '^Frame limit ' out.txt; then
    fail "the frame limit ended the run before the menu's quit"
fi
[ "$(stat -c %s savedata/SAVEDATA)" -eq 524288 ] || fail "no whole save file"
if grep -E '^\[perid (warning|error)\]' out.txt | sort | uniq -d | grep -q .; then
    fail "a missing sound is reported more than once"
fi
if grep -Eq "Sanitizer|runtime error" out.txt; then
    fail "the run did not end in order"
fi
grep -q "\[MemoryInfo\]" out.txt || fail "no memory report at exit"
if grep -Eq "Cnt:[1-9]" out.txt; then
    fail "the exit memory report lists a live block"
fi

printf '0 -\n10 Pad_Nothing\n' > bad.txt
status=0
SABRELUNE_INPUT=bad.txt "$program" > bad-out.txt 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat bad-out.txt; echo "a bad script ended the run with status $status, not 1"; exit 1; }
[ "$(cat bad-out.txt)" = 'sabrelune: input script bad.txt: line 2: unknown button "Pad_Nothing"' ] ||
    { cat bad-out.txt; echo "a bad script is not refused with its one line"; exit 1; }
echo "the road's script played the first chapter to a saved result, and a bad script was refused"
