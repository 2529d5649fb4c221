#!/bin/sh
# check-format.sh: every C and C++ source of the repository laid out as
# .clang-format lays it out.  Names the files that differ (clang-format -i
# FILE rewrites one) and exits 1; 0 when all are as they should be.
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format.sh: clang-format is not installed (tools/setup.sh installs it)" >&2
  exit 1
fi
list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.c' '*.cpp' '*.h'
  else
    find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0
  fi
}
differ=$(list_sources | xargs -0 clang-format --dry-run 2>&1 | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$differ" ]; then
  echo "check-format.sh: not laid out as .clang-format says (clang-format -i FILE):"
  echo "$differ"
  exit 1
fi
