#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the whole test suite: the
# normal build, then the same tests under AddressSanitizer + UBSan with leak
# detection, then the folders with threads under ThreadSanitizer. Between the
# first two stages the fuzz targets run for a minute each.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Tests carry their top folder's name as a label (cmake/sorva.cmake). rtl is left
# out of ThreadSanitizer: its reference tests are long single-threaded runs.
# "tests" holds the whole launches of the player (player and server threads).
tsan_labels=(platform testkit base bridge hotupdate netprobe startup devserver effects apps ui tests)
"$here/scripts/setup.sh" "$here/build"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs" --timeout 300
if [ "${SORVA_SKIP_FUZZ:-0}" != 1 ]; then
  # Every libFuzzer target for a minute, all at once (scripts/run-fuzz.sh).
  "$here/scripts/run-fuzz.sh" "${SORVA_FUZZ_SECONDS:-60}"
fi
if [ "${SORVA_SKIP_SANITIZERS:-0}" != 1 ]; then
  BUILD_TYPE=Debug "$here/scripts/setup.sh" "$here/build-asan" -DSORVA_SANITIZE=ON -DSORVA_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs" --timeout 600

  "$here/scripts/setup.sh" "$here/build-tsan" -DSORVA_TSAN=ON -DSORVA_BENCH=OFF
  "$here/scripts/check-labels.sh" "$here/build-tsan" "${tsan_labels[@]}"
  TSAN_OPTIONS=halt_on_error=0:second_deadlock_stack=1 \
    ctest --test-dir "$here/build-tsan" --output-on-failure -j "$jobs" --timeout 600 \
      -L "^($(IFS='|'; echo "${tsan_labels[*]}"))\$"
fi
