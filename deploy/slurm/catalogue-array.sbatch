#!/usr/bin/env bash
# One share of a sharded catalogue build: task I of an array of N converts the manifest
# entries that fall to shard I/N into $BRIMORA_SHARDS/shard-I. Submitted by submit.sh.
#SBATCH --job-name=brimora-catalogue
#SBATCH --cpus-per-task=1
#SBATCH --time=02:00:00
set -euo pipefail
: "${BRIMORA_STUDIO:?the brimora-studio executable}" "${BRIMORA_MANIFEST:?the manifest file}" "${BRIMORA_SHARDS:?the shard folder}"
index=${SLURM_ARRAY_TASK_ID:?not an array task}
count=${SLURM_ARRAY_TASK_COUNT:?not an array task}
# shellcheck disable=SC2086 # BRIMORA_STUDIO_ARGS is a list of options
exec "$BRIMORA_STUDIO" catalogue --manifest "$BRIMORA_MANIFEST" --shard "$index/$count" \
  --out "$BRIMORA_SHARDS/shard-$index" ${BRIMORA_STUDIO_ARGS:-}
