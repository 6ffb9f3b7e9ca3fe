#!/usr/bin/env bash
# The CPU the real executable burns at rest in a window (Xvfb, software GL): it is started
# on a screen, left to settle, then its user + system ticks from /proc/<pid>/stat are read
# over a quiet span. Screens: home, gallery, and colouring (a shipped picture, opened with
# --level). Prints percent of one core per screen; with several --exe (a build of main and
# one of a branch) they take turns, so their figures come from the same run.
#   scripts/idle-cpu.sh [--exe FILE]... [--seconds N] [--settle N] [--runs N] [--level ID]
set -euo pipefail
self=$(realpath "$0")
exes=()
seconds=10
settle=6
runs=3
level=ma01
while [ $# -gt 0 ]; do
  case "$1" in
    --exe) exes+=("$(realpath "$2")"); shift ;;
    --seconds) seconds=$2; shift ;;
    --settle) settle=$2; shift ;;
    --runs) runs=$2; shift ;;
    --level) level=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ ${#exes[@]} -gt 0 ] || exes=("$(realpath "$(dirname "$self")/../build/release/brimora")")
for exe in "${exes[@]}"; do
  [ -x "$exe" ] || { echo "no executable $exe; build it first (cmake --build --preset release)" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "needs xvfb-run" >&2; exit 1; }
  args=(--seconds "$seconds" --settle "$settle" --runs "$runs" --level "$level")
  for exe in "${exes[@]}"; do args+=(--exe "$exe"); done
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$self" "${args[@]}"
fi

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Percent of one core a screen burns at rest.
measure() {
  local exe=$1 data=$2 before after
  shift 2
  SDL_AUDIODRIVER=dummy "$exe" --data-dir "$data" --log-level error "$@" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "the app exited early" >&2; pid=; echo nan; return; }
  before=$(ticks "$pid")
  sleep "$seconds"
  after=$(ticks "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f\n", 100 * t / hz / s }'
}

summary() {
  sort -g | awk '{ v[NR] = $1 } END { printf "min %5.1f %%  median %5.1f %%  (%d runs)\n", v[1], v[int((NR + 1) / 2)], NR }'
}

screens=(home gallery colouring)
declare -A results=()
for ((i = 0; i < runs; ++i)); do
  for k in "${!exes[@]}"; do
    data=$work/data$k
    for screen in "${screens[@]}"; do
      case $screen in
        home) extra=() ;;
        gallery) extra=(--panel gallery) ;;
        colouring) extra=(--level "$level") ;;
      esac
      results[$k.$screen]+="$(measure "${exes[$k]}" "$data" "${extra[@]}") "
    done
  done
done
for k in "${!exes[@]}"; do
  echo "${exes[$k]} (at rest over $seconds s, after $settle s)"
  for screen in "${screens[@]}"; do
    printf "  %-10s " "$screen"; printf "%s\n" ${results[$k.$screen]} | summary
  done
done
