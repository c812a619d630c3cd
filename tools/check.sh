#!/usr/bin/env bash
# The house rules a machine can check (CONTRIBUTING.md): member names, the include direction and the
# root .clang-format, in every tracked source.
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

# Includes go down (CONTRIBUTING.md, "Include direction"): a folder includes its own level and the
# levels below it. Folders not listed (tests, bench, tools) may include any.
levels='Platform 0 Xellib 1 Pomlib 1 Runtime 2 Common 3 PostEffect 4 Game 5 Ui 5 Menu 5'
if git ls-files -z '*.h' '*.cpp' '*.inc' | xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z]+/' |
    awk -v levels="$levels" '
    BEGIN { n = split(levels, l, " "); for (i = 1; i < n; i += 2) level[l[i]] = l[i + 1] }
    {
      split($0, path, "/"); from = path[1]
      included = $0; sub(/^[^"]*"/, "", included); sub(/\/.*/, "", included)
      if ((from in level) && (included in level) && level[included] > level[from]) { print; bad = 1 }
    }
    END { exit bad ? 0 : 1 }'; then
  echo "check: includes above go upward; a lower folder reaches an upper one only through what the upper" \
    "one installs at start-up (Common/GameServices.h, the engine's hooks)" >&2
  failed=1
fi

# Formatting of every tracked source.
if ! git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror -style=file 2>/tmp/check-format.$$; then
  head -40 /tmp/check-format.$$
  echo "check: files above differ from .clang-format (clang-format -i fixes them)" >&2
  failed=1
fi
rm -f /tmp/check-format.$$
exit "$failed"
