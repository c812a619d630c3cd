#!/usr/bin/env bash
# Boots the real program over the generated boot data in a fresh folder: once it shows its title it is
# interrupted (Ctrl-C closes it in order) and must end cleanly. SABRELUNE_MAX_FRAMES bounds the run.
# Arguments: the sample data writer, then the program.
set -euo pipefail
writer="$1"
program="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$writer" .
"$program" > out.txt 2>&1 &
pid=$!
while kill -0 "$pid" 2>/dev/null && ! grep -q "Title screen shown." out.txt; do
    sleep 0.2
done
if ! grep -q "Title screen shown." out.txt; then
    wait "$pid" || true
    tail -20 out.txt
    echo "the title was not reached"
    exit 1
fi
kill -INT "$pid" 2>/dev/null || true
if ! wait "$pid"; then
    tail -20 out.txt
    echo "the program did not end cleanly"
    exit 1
fi
echo "reached the title and ended cleanly"
