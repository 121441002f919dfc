#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan, fuzz/) and runs each over
# its seed corpus for a bounded time, all targets at once.
# Usage: scripts/run-fuzz.sh [seconds-per-target]   (default 60, or
# SORVA_FUZZ_SECONDS). SORVA_FUZZ_TARGETS="nrbf rtl" picks targets;
# SORVA_FUZZ_KEEP=DIR keeps the grown corpora there (for longer runs).
# A crash, a hang (10 s for one input), a single allocation over 256 MiB or
# more than 2 GiB of memory fails the target; its input is left in
# build-fuzz/artifacts/ and the script exits 1.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${SORVA_FUZZ_SECONDS:-60}}
build=${SORVA_FUZZ_BUILD:-$here/build-fuzz}
targets=(${SORVA_FUZZ_TARGETS:-$(ls "$here/fuzz/corpus")})
case $seconds in ''|*[!0-9]*) echo "seconds must be a whole number: $seconds" >&2; exit 2;; esac

SORVA_SETUP_PACKAGES_ONLY=1 "$here/scripts/setup.sh"
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
mkdir -p "$build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSORVA_FUZZ=ON -DBUILD_TESTING=OFF -DSORVA_BENCH=OFF "${launcher[@]}" > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target fuzz_targets --parallel "$(nproc)"

work=$(mktemp -d "${TMPDIR:-/tmp}/sorva-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts=$build/artifacts
mkdir -p "$artifacts"
pids=()
for t in "${targets[@]}"; do
  corpus=${SORVA_FUZZ_KEEP:+$SORVA_FUZZ_KEEP/$t}
  corpus=${corpus:-$work/$t}
  mkdir -p "$corpus"
  # New inputs go to the first folder; the seeds in the tree stay as they are.
  ( cd "$work" && exec "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
      "$corpus" "$here/fuzz/corpus/$t" > "$work/$t.log" 2>&1 ) &
  pids+=($!)
done

passed=0 failed=0 total=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -1)
  total=$((total + ${runs:-0}))
  if [ "$rc" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz $t: ${runs:-?} runs, no failure"
  else
    failed=$((failed + 1))
    echo "fuzz $t: FAILED (exit $rc) after ${runs:-?} runs; input in $artifacts/"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$work/$t.log" | head -20 || true
    tail -40 "$work/$t.log"
  fi
done
echo "fuzz: $total runs in all, ${seconds}s per target"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
