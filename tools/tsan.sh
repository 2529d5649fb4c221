#!/bin/sh
# Builds the door's tests with ThreadSanitizer under build/tsan and runs
# them: the server's parts (CimxmlDoorPartsTest) and cimomd's door and
# crowd tests, whose cimomd is built with it too.  Only the targets those
# tests need are built.  A report from any process (the tests or a cimomd
# they start) fails the run: each is written to build/tsan/tsan-reports
# and printed.  BMC_JOBS sets how many compile and test jobs run at once
# (default: every core); extra arguments go to ctest.
set -eu
cd "$(dirname "$0")/.."
jobs=${BMC_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBMC_TSAN=ON
cmake --build build/tsan -j "$jobs" --target cimxml_test cimom_test
reports="$PWD/build/tsan/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$reports/report:${TSAN_OPTIONS:-}"
status=0
(cd build/tsan && ctest --output-on-failure -j "$jobs" \
  -R '^(CimxmlDoorPartsTest|DoorTest|CrowdTest)\.' "$@") || status=$?
for report in "$reports"/report*; do
  [ -e "$report" ] || continue
  echo "ThreadSanitizer report: $report"
  cat "$report"
  status=1
done
exit "$status"
