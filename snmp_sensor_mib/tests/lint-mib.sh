#!/bin/sh
# lint-mib.sh SMILINT MIB_DIR: the sensor MIB passes smilint at level 4 (no
# error, no warning up to that level), its imports resolved from MIB_DIR
# alone, whatever MIB files the machine has.
set -eu
smilint=$1
dir=$2
if [ ! -x "$smilint" ]; then
  echo "lint-mib.sh: smilint is not installed (Debian package smitools, tools/setup.sh)" >&2
  exit 1
fi
report=$(SMIPATH=$dir "$smilint" -c /dev/null -s -l 4 "$dir/ZOQ-SENSOR-MIB.txt" 2>&1)
if [ -n "$report" ]; then
  printf '%s\n' "$report" >&2
  exit 1
fi
