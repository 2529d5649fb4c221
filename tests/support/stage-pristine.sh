#!/bin/sh
# stage-pristine.sh BUILD_DIR
#
# Stages the build's pristine system root, BUILD_DIR/staged-root, that each
# StagedRoot of the tests copies instead of staging its own (staged_root.h):
# ctest runs this once per run, before the tests that stage a root (the
# staged_root fixture).  A copy works where it lands only when no file of
# the root names the root's own path, which is checked here.  The marker
# staged-root.done is written last: it is there only beside a whole root,
# and its time is the staging's.  The copies are taken under a shared lock
# on staged-root.lock, which this holds alone.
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
rm -rf "$root" "$root.done"
mkdir -m 700 "$root"
sh "$src/tools/stage-sysroot.sh" "$build" "$root"

naming=$(cd "$root" && { find . -lname "$root*"; grep -rlaF -e "$root" . || true; })
if [ -n "$naming" ]; then
  echo "stage-pristine.sh: files of the staged root name its path, so its copies would" \
       "point here:" $naming >&2
  exit 1
fi
touch "$root.done"
echo "pristine system root: $root"
