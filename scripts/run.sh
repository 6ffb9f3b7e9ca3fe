#!/usr/bin/env bash
# Sets up what is missing, builds Brimora in Release and starts it on the shipped sample
# content. Extra arguments go to the app (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
[ -f build/release/CMakeCache.txt ] || cmake --preset release
cmake --build --preset release -j "$(nproc)"
# Without options, open a shipped sample picture: the library screens are not built yet.
if [ "$#" -eq 0 ]; then
  set -- --level an01
fi
exec build/release/brimora "$@"
