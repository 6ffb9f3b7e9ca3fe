#!/usr/bin/env bash
# Sets up what is missing, builds Brimora in Release and starts it on the shipped sample
# content, on the library's Home panel. Extra arguments go to the app (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
[ -f build/release/CMakeCache.txt ] || cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/brimora "$@"
