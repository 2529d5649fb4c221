#!/bin/sh
# stage-pristine.sh BUILD_DIR
#
# Stages the build's pristine system root, BUILD_DIR/staged-root, that each
# StagedRoot of the tests copies instead of staging its own (staged_root.h):
# ctest runs this once per run, before the tests that stage a root (the
# staged_root fixture).  The staging writes the root's own path into some
# text files: staged-root.paths holds that path and then their names, so
# that a copy points them at itself.  That list is written last: it is
# there only beside a whole root, and its time is the staging's.  The
# copies are taken under a shared lock on staged-root.lock, which this
# holds alone.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: stage-pristine.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
root=$build/staged-root

exec 9>"$root.lock"
flock 9
rm -rf "$root" "$root.paths"
mkdir -m 700 "$root"
sh "$src/tools/stage-sysroot.sh" "$build" "$root"

# A copy rewrites text files only: a link or a binary file (a store) that
# names the root would leave its copies pointing here.
fixed=$(cd "$root" && find . -lname "$root*" &&
        grep -rlaF -e "$root" . | while read -r f; do grep -qIF -e "$root" "$f" || echo "$f"; done)
if [ -n "$fixed" ]; then
  echo "stage-pristine.sh: links or binary files of the staged root name its path:" $fixed >&2
  exit 1
fi
echo "$root" > "$root.paths.new"
found=0
(cd "$root" && grep -rlIF -e "$root" .) >> "$root.paths.new" || found=$?
[ "$found" -le 1 ] || exit "$found"
mv "$root.paths.new" "$root.paths"
echo "pristine system root: $root ($(($(wc -l < "$root.paths") - 1)) files name it)"
