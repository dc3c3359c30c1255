#!/usr/bin/env bash
# Installs what is missing, then configures and builds.
# BUILD_DIR (default build) and SANITIZE=1 choose the build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Clones in other folders share one compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
build_dir=${BUILD_DIR:-build}
sanitize=OFF
[ "${SANITIZE:-0}" = 1 ] && sanitize=ON
cmake -S . -B "$build_dir" -G Ninja -DDIZ_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir"
