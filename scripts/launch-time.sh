#!/usr/bin/env bash
# Times the launch of the real executable, from starting the process to the log line it writes
# after its last frame: --frames 1 is the first presented frame (the one that loads the boot
# scene), --frames 2 the first that shows the boot screen. A first start runs on a fresh data
# directory, later starts on the one it left. In a window under Xvfb unless --headless.
#   scripts/launch-time.sh [--exe FILE]... [--runs N] [--headless] [--without-atlas]
# Several --exe (say a build of main and one of a branch) take turns, so their figures come
# from the same run. --without-atlas starts on the shipped assets less the baked glyph atlas,
# as builds did before it existed. Prints the minimum and the median in milliseconds.
set -euo pipefail
self=$(realpath "$0")
exes=()
runs=15
headless=()
without_atlas=0
while [ $# -gt 0 ]; do
  case "$1" in
    --exe) exes+=("$(realpath "$2")"); shift ;;
    --runs) runs=$2; shift ;;
    --headless) headless=(--headless) ;;
    --without-atlas) without_atlas=1 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ ${#exes[@]} -gt 0 ] || exes=("$(realpath "$(dirname "$self")/../build/release/brimora")")
for exe in "${exes[@]}"; do
  [ -x "$exe" ] || { echo "no executable $exe; build it first (cmake --build --preset release)" >&2; exit 1; }
done
if [ ${#headless[@]} -eq 0 ] && [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "needs xvfb-run, or --headless" >&2; exit 1; }
  args=(--runs "$runs")
  for exe in "${exes[@]}"; do args+=(--exe "$exe"); done
  [ $without_atlas -eq 1 ] && args+=(--without-atlas)
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$self" "${args[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The shipped assets beside an executable, less the baked atlas with --without-atlas.
assets_for() {
  local assets k=$2
  assets=$(dirname "$1")/assets
  if [ $without_atlas -eq 1 ]; then
    mkdir -p "$work/assets$k/fonts"
    for f in "$assets"/*; do [ "$(basename "$f")" = fonts ] || ln -s "$(realpath "$f")" "$work/assets$k/"; done
    for f in "$assets"/fonts/*; do [ "$(basename "$f")" = atlas.bin ] || ln -s "$(realpath "$f")" "$work/assets$k/fonts/"; done
    assets=$work/assets$k
  fi
  echo "$assets"
}

# Milliseconds from the start of the process to its "stopped after" line.
launch() {
  local exe=$1 assets=$2 frames=$3 data=$4 start line
  start=$EPOCHREALTIME
  while IFS= read -r line; do
    if [[ $line == *"[AppHost] stopped after"* ]]; then
      echo $(( (${EPOCHREALTIME/./} - ${start/./}) / 1000 ))
    fi
  done < <(SDL_AUDIODRIVER=dummy "$exe" "${headless[@]}" --frames "$frames" --assets-dir "$assets" \
             --data-dir "$data" --log-level info 2>&1)
}

summary() {
  sort -n | awk '{ v[NR] = $1 } END { printf "min %4d ms  median %4d ms  (%d runs)\n", v[1], v[int((NR + 1) / 2)], NR }'
}

assets=()
for k in "${!exes[@]}"; do assets+=("$(assets_for "${exes[$k]}" "$k")"); done
for frames in 1 2; do
  declare -A first=() later=()
  for ((i = 0; i < runs; ++i)); do
    for k in "${!exes[@]}"; do
      rm -rf "$work/data"
      first[$k]+="$(launch "${exes[$k]}" "${assets[$k]}" "$frames" "$work/data") "
      later[$k]+="$(launch "${exes[$k]}" "${assets[$k]}" "$frames" "$work/data") "
    done
  done
  for k in "${!exes[@]}"; do
    echo "${exes[$k]}"
    printf "  frames %d, first start: " "$frames"; printf "%s\n" ${first[$k]} | summary
    printf "  frames %d, later start: " "$frames"; printf "%s\n" ${later[$k]} | summary
  done
  unset first later
done
