#!/usr/bin/env bash
# Usage: scripts/check-labels.sh <build-dir> <label>...
# Fails when one of the labels is carried by no test of the build: a stage
# that filters on it would otherwise run (or leave out) nothing, silently.
set -euo pipefail
dir=$1
shift
status=0
for label in "$@"; do
  n=$(ctest --test-dir "$dir" -N -L "^${label}\$" | sed -n 's/^Total Tests: //p')
  if [ "${n:-0}" -eq 0 ]; then
    echo "no test in $dir carries the label \"$label\"" >&2
    status=1
  fi
done
exit $status
