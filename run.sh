#!/bin/sh
# Sets up, builds and stages the stack on the default simulated server.
set -eu
cd "$(dirname "$0")"
tools/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/dev -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/dev -j "$jobs"
tools/stage-sysroot.sh build/dev build/dev/sysroot
echo
echo "The CIM-XML server is not built yet: the stack is built and staged, but nothing serves."
echo "Run ./test.sh to exercise the providers through the in-process object manager."
