#!/bin/sh
# Runs every test: builds the sanitizer configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) under build/asan and runs ctest over it.
# BMC_JOBS sets how many compile and test jobs run at once (default: every core).
set -eu
cd "$(dirname "$0")"
jobs=${BMC_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBMC_SANITIZE=ON
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
cd build/asan
ctest --output-on-failure -j "$jobs" "$@"
