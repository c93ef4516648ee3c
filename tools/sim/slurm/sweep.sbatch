#!/bin/bash
#SBATCH --job-name=zestoria-sweep
#SBATCH --cpus-per-task=1
# A level sweep on Slurm, sent by `zestoria-sim submit` (which passes the arguments below; see
# the README, "Sweeps on a cluster"). Two modes:
#
#   sbatch --array=0-(N-1) sweep.sbatch task SIM DIR N [play options...]
#       each array task plays one shard of the sweep with SIM (zestoria-sim) into
#       DIR/shards/shard-I, using the task's cores. The shard comes from SLURM_ARRAY_TASK_ID and
#       SLURM_ARRAY_TASK_COUNT; an array of some shards only (a rerun) names it with --shard I/N.
#       The folder appears only when the shard is whole: the task plays into shard-I.part and
#       renames it shard-I when SIM succeeds, shard-I.failed when it does not (a crashed or
#       stalled run, a usage error) and then exits with SIM's status. A task killed on the way
#       leaves only shard-I.part, so a merge finds the shard missing.
#
#   sbatch --dependency=afterany:JOB sweep.sbatch merge SIM [merge options...] SHARD_DIR...
#       the merge of the sweep (SIM merge ...), which refuses, naming the shards, when one is
#       missing or failed.
set -u

mode=${1:-}
sim=${2:-}
if [ -z "$mode" ] || [ -z "$sim" ]; then
  echo "sweep.sbatch: usage: sweep.sbatch task SIM DIR N [options] | merge SIM [options] DIRS" >&2
  exit 2
fi
shift 2

case "$mode" in
  merge)
    exec "$sim" merge "$@"
    ;;
  task)
    dir=${1:-}
    count=${2:-}
    shift 2 || true
    task=${SLURM_ARRAY_TASK_ID:-}
    case "$task$count" in
      '' | *[!0-9]*)
        echo "sweep.sbatch: run as an array task (SLURM_ARRAY_TASK_ID) with the count of shards" >&2
        exit 2
        ;;
    esac
    shard=()
    if [ "${SLURM_ARRAY_TASK_COUNT:-}" != "$count" ] || [ "${SLURM_ARRAY_TASK_MIN:-0}" != 0 ]; then
      shard=(--shard "$task/$count")
    fi
    final="$dir/shards/shard-$task"
    part="$final.part"
    rm -rf "$part"
    mkdir -p "$dir/shards"
    echo "sweep.sbatch: shard $task of $count on $(hostname -s), ${SLURM_CPUS_PER_TASK:-1} cores"
    "$sim" "$@" "${shard[@]}" --jobs "${SLURM_CPUS_PER_TASK:-1}" --out "$part"
    status=$?
    if [ "$status" = 0 ]; then
      rm -rf "$final" "$final.failed"
      mv "$part" "$final"
    else
      rm -rf "$final.failed"
      [ -d "$part" ] && mv "$part" "$final.failed"
      echo "sweep.sbatch: shard $task failed (exit $status)" >&2
    fi
    exit "$status"
    ;;
  *)
    echo "sweep.sbatch: unknown mode $mode (task or merge)" >&2
    exit 2
    ;;
esac
