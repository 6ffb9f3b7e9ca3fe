#!/usr/bin/env bash
# Joins the shards of a sharded catalogue build into the server tree and the shipped
# archives at $BRIMORA_TREE; submit.sh starts it once every array task has succeeded.
#SBATCH --job-name=brimora-catalogue-merge
#SBATCH --cpus-per-task=1
#SBATCH --time=00:30:00
set -euo pipefail
: "${BRIMORA_STUDIO:?the brimora-studio executable}" "${BRIMORA_SHARDS:?the shard folder}" "${BRIMORA_TREE:?the tree to write}"
shopt -s nullglob
shards=("$BRIMORA_SHARDS"/shard-*)
[ ${#shards[@]} -gt 0 ] || { echo "no shards in $BRIMORA_SHARDS" >&2; exit 1; }
# The tasks' options go to the merge too: it checks the pictures against the same package
# passwords (--settings) and size.
# shellcheck disable=SC2086 # BRIMORA_STUDIO_ARGS is a list of options
exec "$BRIMORA_STUDIO" catalogue merge "${shards[@]}" --out "$BRIMORA_TREE" ${BRIMORA_STUDIO_ARGS:-}
