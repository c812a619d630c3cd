#!/usr/bin/env bash
# The house rules a machine can check (CONTRIBUTING.md): member names and the root .clang-format, in
# every tracked source.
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

# The shared vocabulary calls upward only through the services the game installs.
if git ls-files -z 'Common/*.h' 'Common/*.cpp' | xargs -0 grep -nE '#include "(Game|Ui|Menu)/'; then
  echo "check: Common/ includes an upper layer above; go through Common/GameServices.h" >&2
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
