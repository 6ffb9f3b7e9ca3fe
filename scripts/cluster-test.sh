#!/usr/bin/env bash
# A sharded catalogue build on a real Slurm cluster of one node, started here from Debian's
# slurm-wlm and munge: munged, slurmctld and slurmd with their own key, configuration, state
# and logs under a temporary folder, on 127.0.0.1 only, all stopped when the script ends.
# deploy/slurm/submit.sh submits a 4-task array over a manifest of 32 pictures and the merge
# job that depends on it; the merged tree must be byte-identical to a one-process build.
#
#   scripts/cluster-test.sh [--preset P]
#
# Skips (exit 0, saying why) where a cluster cannot run: not root, or the packages missing.
# CLUSTER_WAIT bounds the wait for the jobs in seconds (900 unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
preset="test"
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) preset=$2; shift 2 ;;
    *) echo "usage: $0 [--preset P]" >&2; exit 2 ;;
  esac
done
skip() { echo "[cluster-test] skipped: $*"; exit 0; }
fail() { echo "[cluster-test] FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "a cluster of one node needs root (munged and slurmd run as root here)"
for tool in munged slurmctld slurmd sbatch squeue scontrol sinfo python3; do
  command -v "$tool" > /dev/null || skip "$tool is missing (scripts/install-deps.sh installs slurm-wlm and munge)"
done
studio=$repo/build/$preset/brimora-studio
[ -x "$studio" ] || fail "no $studio: cmake --preset $preset && cmake --build --preset $preset"

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2> /dev/null || true
    wait "${pids[i]}" 2> /dev/null || true
  done
  if [ "${keep:-0}" = 1 ]; then
    echo "[cluster-test] logs kept in $work/log"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap "exit 1" TERM INT
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Polls COMMAND every half second for at most SECONDS; true once it succeeds.
wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 2; i++)); do
    "$@" > /dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}
on_failure() { keep=1; for log in "$work"/log/*; do echo "--- $log" >&2; tail -20 "$log" >&2; done; fail "$*"; }

mkdir -p "$work"/{etc,state,spool,log,run,munge,job}
chmod 700 "$work/munge"
head -c 1024 /dev/urandom > "$work/munge/munge.key"
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
timeout 1800 munged --foreground --force --socket="$socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/run/munged.pid" --log-file="$work/log/munged.log" --seed-file="$work/munge/seed" \
  > "$work/log/munged.out" 2>&1 &
pids+=($!)
wait_for 20 test -S "$socket" || on_failure "munged did not start"

host=$(hostname -s)
cat > "$work/etc/slurm.conf" << CONF
ClusterName=brimoratest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MinJobAge=600
DefMemPerCPU=500
NodeName=$host NodeAddr=127.0.0.1 CPUs=4 RealMemory=4000 State=UNKNOWN
PartitionName=brimora Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/etc/slurm.conf
timeout 1800 slurmctld -D -i -f "$SLURM_CONF" > "$work/log/slurmctld.out" 2>&1 &
pids+=($!)
timeout 1800 slurmd -D -f "$SLURM_CONF" -N "$host" > "$work/log/slurmd.out" 2>&1 &
pids+=($!)
idle() { sinfo -h -N -o '%t' | grep -qx 'idle'; }
wait_for 60 idle || on_failure "the node did not come up idle"
echo "[cluster-test] one-node cluster up: $(sinfo -h -o '%P %D %C %t')"

"$studio" catalogue --help 2>&1 | grep -q -- '--shard' || fail "$studio has no sharded catalogue build (catalogue --shard)"
[ -d /usr/share/openclipart/svg ] || skip "the drawings are missing (scripts/install-deps.sh installs openclipart-svg)"
manifest=$work/job/manifest
"$studio" catalogue --write-sample-manifest "$manifest" --count 32 > /dev/null || fail "cannot write a sample manifest"
# Four mandalas keep the drawn pictures in the comparison without making it longer.
options=(--settings "$repo/build/$preset/assets/settings.json" --size 256 --mandalas 4 --jobs 1)
echo "[cluster-test] $(grep -vc '^#' "$manifest") drawings and 4 mandalas at 256 px, in 4 shards"

submitted=$(deploy/slurm/submit.sh --studio "$studio" --manifest "$manifest" --shards 4 --work "$work/job/run" \
              --out "$work/job/tree" -- "${options[@]}") || on_failure "submitting failed"
read -r array merge <<< "$submitted"
echo "[cluster-test] array job $array (4 tasks), merge job $merge after it"
state() { scontrol show job "$merge" 2> /dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -1; }
finished() { case "$(state)" in COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) return 0 ;; *) return 1 ;; esac; }
wait_for "${CLUSTER_WAIT:-900}" finished || on_failure "the merge job did not finish in time (state $(state))"
[ "$(state)" = COMPLETED ] || on_failure "the merge job ended $(state)"
for task in 0 1 2 3; do
  task_state=$(scontrol show job "${array}_$task" 2> /dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -1)
  [ "$task_state" = COMPLETED ] || on_failure "array task $task ended ${task_state:-unknown}"
done

"$studio" catalogue --out "$work/job/single" --cache "$work/job/single-cache" --manifest "$manifest" "${options[@]}" > /dev/null ||
  fail "the one-process build failed"
diff -r "$work/job/single" "$work/job/tree" > "$work/log/diff" || on_failure "the merged tree differs from the one-process build"
for log in "$work"/job/run/logs/shard-*.out; do
  echo "[cluster-test]   $(basename "$log" .out): $(tail -1 "$log")"
done
echo "[cluster-test] passed: the merged tree of 4 shards equals the one-process build"
