#!/usr/bin/env bash
# The house rules a machine can check (CONTRIBUTING.md): member names in every tracked source, and
# the root .clang-format on every line the last commit or the working tree changed.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0

# Data members are _camelCase: outside string and character literals no identifier ends in "_".
if git ls-files -z '*.h' '*.cpp' | xargs -0 perl -ne '
    s{R"([^(]*)\(.*?\)\1"}{""}g; s{"(?:\\.|[^"\\])*"}{""}g; s{(?<![0-9A-Za-z])\x27(?:\\.|[^\x27\\])+\x27}{0}g;
    while (/(?<![A-Za-z0-9_])([a-z][A-Za-z0-9]*_)(?![A-Za-z0-9_])/g) { print "$ARGV:$.: $1\n"; $bad = 1 }
    close ARGV if eof;
    END { exit($bad ? 1 : 0) }'; then :; else
  echo "check: names ending in '_' above; data members are _camelCase" >&2
  failed=1
fi

# Formatting of what changed; on a clone without history only the working tree counts.
base=HEAD
git rev-parse -q --verify HEAD~1 >/dev/null && base=HEAD~1
formatting="$(git diff -U0 --no-color "$base" -- '*.h' '*.cpp' | clang-format-diff -p1 -style=file)"
if [ -n "$formatting" ]; then
  printf '%s\n' "$formatting"
  echo "check: changed lines above differ from .clang-format (clang-format-diff -p1 -i fixes them)" >&2
  failed=1
fi
exit "$failed"
