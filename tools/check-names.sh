#!/bin/sh
# check-names.sh BUILD_DIR [FOLDER...]: the names in the C and C++ sources
# under each FOLDER (every folder when none is given), and in the
# repository's headers they include, follow the naming rules of
# .clang-tidy.  clang-tidy reads how each source is compiled from
# BUILD_DIR's compile_commands.json; it names each name that breaks a rule
# and the script exits 1.  The compiler's own warnings are the build's to
# give, not this check's.
set -eu
tidy=clang-tidy-16
if ! command -v "$tidy" >/dev/null 2>&1; then
  echo "check-names.sh: $tidy is not installed (tools/setup.sh installs it)" >&2
  exit 1
fi
if [ $# -lt 1 ] || [ ! -f "$1/compile_commands.json" ]; then
  echo "usage: check-names.sh BUILD_DIR [FOLDER...] (BUILD_DIR: a configured build)" >&2
  exit 2
fi
build=$(cd "$1" && pwd -P)
shift
cd "$(dirname "$0")/.."
# The sources the build compiles, under the folders asked for, one a line.
python3 - "$build" "$(pwd -P)" "$@" >"$build/names-sources.$$" <<'PY'
import json, os, sys
build, top, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
seen = set()
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    path = os.path.relpath(source, top)
    # Sources the build generates are not the repository's.
    if path.startswith("..") or source.startswith(build + os.sep) or path in seen:
        continue
    if folders and not any(path.startswith(f.rstrip("/") + "/") for f in folders):
        continue
    seen.add(path)
    print(path)
PY
trap 'rm -f "$build/names-sources.$$" "$build/names-found.$$"' EXIT
if [ ! -s "$build/names-sources.$$" ]; then
  echo "check-names.sh: no source of the build under: $*" >&2
  exit 1
fi
# clang-tidy counts the warnings it was told to leave out on stderr, one
# line a source: only the findings are worth reading.
status=0
tr '\n' '\0' <"$build/names-sources.$$" |
  xargs -0 "$tidy" -p "$build" --quiet --extra-arg=-Wno-everything \
    >"$build/names-found.$$" 2>&1 || status=1
grep -Ev '^[0-9]+ warnings? generated\.$' "$build/names-found.$$" || true
exit $status
