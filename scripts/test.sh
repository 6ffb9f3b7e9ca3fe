#!/usr/bin/env bash
# Sets up what is missing, builds everything (warnings are errors) and runs every test.
# "scripts/test.sh asan" runs the same tests under AddressSanitizer and UBSan instead.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-test}
scripts/install-deps.sh
[ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
