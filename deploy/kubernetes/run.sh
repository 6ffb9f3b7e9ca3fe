#!/usr/bin/env bash
# Runs a sharded catalogue build on the current kubectl context: the indexed Job, then, once
# every index has completed, the merge Job. Waits at most TIMEOUT (default 6h) for each.
#   deploy/kubernetes/run.sh [--namespace NS] [--timeout 6h]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
namespace=default timeout=6h
while [ $# -gt 0 ]; do
  case "$1" in
    --namespace) namespace=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    *) echo "usage: $0 [--namespace NS] [--timeout 6h]" >&2; exit 2 ;;
  esac
done
k() { kubectl --namespace "$namespace" "$@"; }
# A finished Job of the same name would be left as it was: start afresh.
k delete job brimora-catalogue brimora-catalogue-merge --ignore-not-found
k apply -f "$here/catalogue-job.yaml"
# Complete, or failed (backoff limit reached): whichever comes first ends the wait.
k wait --for=condition=complete --timeout="$timeout" job/brimora-catalogue &
complete=$!
k wait --for=condition=failed --timeout="$timeout" job/brimora-catalogue &
failed=$!
wait -n "$complete" "$failed" || true
if ! k get job brimora-catalogue -o jsonpath='{.status.conditions[?(@.type=="Complete")].status}' | grep -q True; then
  kill "$complete" "$failed" 2> /dev/null || true
  echo "brimora-catalogue did not complete: not merging" >&2
  exit 1
fi
kill "$failed" 2> /dev/null || true
k apply -f "$here/catalogue-merge.yaml"
k wait --for=condition=complete --timeout="$timeout" job/brimora-catalogue-merge
