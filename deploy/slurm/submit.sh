#!/usr/bin/env bash
# Submits a sharded catalogue build: an array of N conversion tasks and a merge job that
# runs once all of them have succeeded (and never when one failed). Prints both job ids.
#
#   deploy/slurm/submit.sh --studio BIN --manifest FILE --shards N --work DIR --out TREE [-- STUDIO OPTIONS]
#
# DIR (shard outputs and job logs) and TREE must be on a file system every node sees.
# Options after "--" go to every conversion task and to the merge (e.g. --settings FILE
# --size 2048); they are split at spaces.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
studio="" manifest="" shards=4 work="" out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --studio) studio=$2; shift 2 ;;
    --manifest) manifest=$2; shift 2 ;;
    --shards) shards=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 --studio BIN --manifest FILE --shards N --work DIR --out TREE [-- STUDIO OPTIONS]" >&2; exit 2 ;;
  esac
done
[ -n "$studio" ] && [ -n "$manifest" ] && [ -n "$work" ] && [ -n "$out" ] || { echo "$0: --studio, --manifest, --work and --out are needed" >&2; exit 2; }
[[ "$shards" =~ ^[1-9][0-9]*$ ]] || { echo "$0: --shards must be a whole number above 0" >&2; exit 2; }
mkdir -p "$work/shards" "$work/logs"
export BRIMORA_STUDIO=$studio BRIMORA_MANIFEST=$manifest BRIMORA_SHARDS=$work/shards BRIMORA_TREE=$out
export BRIMORA_STUDIO_ARGS="$*"
array=$(sbatch --parsable --export=ALL --array="0-$((shards - 1))" --chdir="$work" \
          --output="$work/logs/shard-%a.out" "$here/catalogue-array.sbatch")
array=${array%%;*}
merge=$(sbatch --parsable --export=ALL --dependency="afterok:$array" --kill-on-invalid-dep=yes --chdir="$work" \
          --output="$work/logs/merge.out" "$here/catalogue-merge.sbatch")
echo "$array ${merge%%;*}"
