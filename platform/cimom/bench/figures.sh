#!/bin/sh
# figures.sh BUILD_DIR WORK_DIR
#
# Every figure cimbench gives, on a release build: stages a root on the
# default fixture and one with 250 sensors under WORK_DIR, and for each run
# below starts a fresh cimomd on a free loopback port, runs cimbench against
# it and stops it:
#   default root: the class walk and cimomd's resident memory after 10,000
#                 requests;
#   default root: the sensor figures, the load figures and the login cost;
#   250 sensors:  the sensor figures.
# Example: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
#          cmake --build build/rel && platform/cimom/bench/figures.sh build/rel /tmp/bench
set -eu
build=$(cd "$1" && pwd)
work=$2
src=$(cd "$(dirname "$0")/../../.." && pwd)
mkdir -p "$work"
work=$(cd "$work" && pwd)

password=$(sed -n 's/.*"name": *"admin", *"password": *"\([^"]*\)".*/\1/p' "$src/fixtures/default/bmc.json")
pid=""
stop() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
}
trap stop EXIT

# run ROOT CIMBENCH_ARGS...: cimomd on ROOT, cimbench against it.
run() {
  root=$1
  shift
  log="$root/var/log/cimomd.log"
  : > "$log"
  "$build/bin/cimomd" --root "$root" --port 0 >> "$log" 2>&1 &
  pid=$!
  tries=0
  until port=$(sed -n 's|.*serving CIM-XML on http://127.0.0.1:\([0-9]*\)/cimom.*|\1|p' "$log") &&
        [ -n "$port" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
      cat "$log" >&2
      echo "figures.sh: cimomd did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "== cimbench on $root"
  "$build/bin/cimbench" --root "$root" --url "http://admin:$password@127.0.0.1:$port" \
    --pid "$pid" "$@"
  stop
}

rm -rf "$work/root-default" "$work/root-250" "$work/fixture-250"
"$src/platform/cimom/bench/many-sensors.py" "$src/fixtures/default" "$work/fixture-250" 250
"$src/tools/stage-sysroot.sh" "$build" "$work/root-default" > /dev/null
"$src/tools/stage-sysroot.sh" "$build" "$work/root-250" "$work/fixture-250" > /dev/null

echo "machine: $(nproc) cores, $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)"
run "$work/root-default" --no-local --requests 10000
run "$work/root-default" --sensors --load --login --no-walk --no-local
run "$work/root-250" --sensors --no-walk --no-local
