#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the whole test suite: the
# normal build, then the same tests under AddressSanitizer + UBSan.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$here/scripts/setup.sh" "$here/build"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs" --timeout 300
if [ "${SORVA_SKIP_SANITIZERS:-0}" != 1 ]; then
  BUILD_TYPE=Debug "$here/scripts/setup.sh" "$here/build-asan" -DSORVA_SANITIZE=ON -DSORVA_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs" --timeout 600 -LE no-sanitizer
fi
