#!/usr/bin/env bash
# Installs every Debian package the project and its tests need, then configures
# and builds. Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libssl-dev libcurl4-openssl-dev libbz2-dev zlib1g-dev liblzma-dev
  nlohmann-json3-dev uuid-dev libre2-dev liblua5.4-dev libstb-dev libglm-dev libpng-dev
  libcli11-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libfribidi-dev libfribidi-bin
  openssl curl bsdiff mono-mcs mono-runtime nginx
  iputils-ping traceroute iproute2 procps
  hunspell-ar myspell-fa unicode-data fonts-dejavu-core
  bc xxd python3
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing; run as root:"
    echo "  $line"
    exit 1
  fi
  echo "+ $line"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Packages alone (for scripts that configure a build of their own).
[ "${SORVA_SETUP_PACKAGES_ONLY:-0}" = 1 ] && exit 0

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$build" --parallel "$(nproc)"
