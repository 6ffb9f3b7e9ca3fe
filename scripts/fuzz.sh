#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer + UBSan) and runs every harness
# for SECONDS seconds (30 unless given) on its seed corpus, which the build writes from its own
# content. Inputs that reach new code are kept in build/fuzz/corpus/<harness>; an input that
# breaks a harness is written to build/fuzz/crashes/ and ends the run with a failure.
#   scripts/fuzz.sh            about 30 s a harness
#   scripts/fuzz.sh 1800       half an hour a harness
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
harnesses=(record mark zip png jpeg gzip httpbody fontatlas settings)
scripts/install-deps.sh
[ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build/fuzz/crashes build/fuzz/logs
# The zip and body harnesses write files (flushed to disk) on every input: in memory that
# costs next to nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
for harness in "${harnesses[@]}"; do
  corpus=build/fuzz/corpus/$harness
  log=build/fuzz/logs/$harness.log
  mkdir -p "$corpus"
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "build/fuzz/fuzz-$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build/fuzz/crashes/$harness-" "$corpus" "build/fuzz/fuzz-seeds/$harness" >"$log" 2>&1; then
    echo "[fuzz] $harness: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second\(s\)' "$log" | tail -1), corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "[fuzz] $harness FAILED; the end of $log:"
    tail -40 "$log"
    exit 1
  fi
done
