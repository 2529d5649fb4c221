#!/bin/sh
# check_host_exports.sh PROGRAM
# Fails unless the program's dynamic symbol table holds GetBroker,
# GetContext, vyr_get_heap and vyr_release_heap, and no other name of the
# object manager (its om:: code stays internal to the program).
set -eu
program=$1
defined=$(nm -D --defined-only "$program" | awk 'NF == 3 {print $3}')
status=0
for name in GetBroker GetContext vyr_get_heap vyr_release_heap; do
  if ! printf '%s\n' "$defined" | grep -qx "$name"; then
    echo "$program does not export $name" >&2
    status=1
  fi
done
ours=$(printf '%s\n' "$defined" | c++filt | grep -E '^om::|^(Get|vyr_)' |
       grep -vxE 'GetBroker|GetContext|vyr_get_heap|vyr_release_heap' || true)
if [ -n "$ours" ]; then
  echo "$program exports more of the object manager than the host functions:" >&2
  echo "$ours" >&2
  status=1
fi
exit $status
