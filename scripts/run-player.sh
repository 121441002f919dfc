#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the host player's launch.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"
exec "$here/build/apps/player/sorva_player" "$@"
