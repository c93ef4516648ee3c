#!/usr/bin/env bash
# A level sweep on a running Slurm: a one-machine cluster (scripts/slurm-local), levels 1-20 x 4
# runs submitted as 8 array tasks through `zestoria-sim submit`, one task made to fail. Checks
# that `status` reports the failed task, that the merge job refuses the sweep naming that shard,
# that the shard run again completes it with a new merge, and that the merged levels.csv equals
# a local run of the same seeds row for row. The cluster is stopped however the test ends.
#
#   tests/slurm/sweep_test.sh [BUILD_DIR]      (as root; packages from scripts/setup --slurm)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sim=$build/tools/zestoria-sim
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ZESTORIA_RESOURCES=${ZESTORIA_RESOURCES:-$build/resources}
export ZESTORIA_BINARY=$build/zestoria

fail() {
  echo "slurm test: FAILED: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/zestoria-slurm-test.XXXXXX")
chmod 711 "$work"  # munged's socket lies below it
cluster=""
cleanup() {
  status=$?
  if [ -n "$cluster" ]; then
    if [ "$status" != 0 ]; then
      echo "slurm test: logs of the sweep:" >&2
      tail -n 20 "$work"/sweep/slurm/*.out >&2 2>/dev/null || true
    fi
    "$root/scripts/slurm-local" stop "$cluster" || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

SECONDS=0
env_lines=$("$root/scripts/slurm-local" start "$work/cluster")
cluster=$work/cluster
eval "$env_lines"

# Waits until every task of job $1 has ended (at most $2 seconds); prints the states.
wait_job() {
  local job=$1 limit=$2 states
  for _ in $(seq $((limit * 4))); do
    states=$(squeue -h -t all -j "$job" -o %T 2>/dev/null || true)
    if [ -n "$states" ] && ! grep -qE 'PENDING|RUNNING|CONFIGURING|COMPLETING|REQUEUED|SUSPENDED' <<<"$states"; then
      sort -u <<<"$states"
      return 0
    fi
    sleep 0.25
  done
  fail "job $job did not end within $limit s: $states"
}

# The game, but for array task 3 while the flag file is there: a game that cannot start.
cat >"$work/game" <<GAME
#!/bin/sh
if [ "\${SLURM_ARRAY_TASK_ID:-}" = 3 ] && [ -e "$work/fail-task-3" ]; then exit 3; fi
exec "$build/zestoria" "\$@"
GAME
chmod +x "$work/game"
touch "$work/fail-task-3"

# --fresh: a new game for every run, so that a run does not depend on the runs its worker
# played before it (which differ between the split and the whole sweep).
sweep=(--range 1-20 --runs 4 --seed 11 --fresh)
ids=$("$sim" submit "${sweep[@]}" --shards 8 --game "$work/game" --out "$work/sweep")
job=$(sed -n 1p <<<"$ids")
merge=$(sed -n 2p <<<"$ids")
[ -n "$job" ] && [ -n "$merge" ] || fail "submit printed no job ids: $ids"
echo "slurm test: array job $job, merge job $merge"

# The local run of the same seeds, while the cluster plays.
"$sim" "${sweep[@]}" --jobs 2 --quiet --out "$work/local"

wait_job "$job" 300 >/dev/null
merge_state=$(wait_job "$merge" 120)

set +e
status_out=$("$sim" status "$job")
status_rc=$?
set -e
echo "$status_out"
[ "$status_rc" = 1 ] || fail "status of a job with a failed task exits $status_rc, not 1"
grep -q "^job $job: 8 tasks: 7 completed, 1 failed" <<<"$status_out" ||
  fail "status does not count 7 completed and 1 failed"
grep -q "^  task 3: FAILED" <<<"$status_out" || fail "status does not name task 3"

[ "$merge_state" = FAILED ] || fail "the merge of a sweep with a failed shard ended $merge_state"
merge_log="$work/sweep/slurm/merge-$merge.out"
grep -q "shard 3 of 8 is missing" "$merge_log" || fail "the merge does not name shard 3: $(cat "$merge_log")"
grep -q "shards/shard-3 has no runs.csv (its task failed" "$merge_log" ||
  fail "the merge does not point at the failed task's folder"
[ -d "$work/sweep/shards/shard-3.failed" ] || fail "no shard-3.failed"
[ ! -e "$work/sweep/levels.csv" ] || fail "a levels.csv was written for an incomplete sweep"

# Task 3 again, now that its game starts; a new merge completes the sweep.
rm "$work/fail-task-3"
ids=$("$sim" submit --merge-into "$work/sweep" --only-shards 3 --game "$work/game")
rerun=$(sed -n 1p <<<"$ids")
merge2=$(sed -n 2p <<<"$ids")
[ "$(wait_job "$rerun" 300)" = COMPLETED ] || fail "the rerun of task 3 did not complete"
merge2_state=$(wait_job "$merge2" 120)
[ "$merge2_state" = COMPLETED ] ||
  fail "the second merge ended $merge2_state: $(cat "$work/sweep/slurm/merge-$merge2.out")"
"$sim" status "$rerun" >/dev/null || fail "status of the completed rerun reports a failure"

[ "$(wc -l <"$work/sweep/levels.csv")" = 21 ] || fail "levels.csv has not 20 levels"
[ "$(wc -l <"$work/sweep/runs.csv")" = 81 ] || fail "runs.csv has not 80 runs"
# The runs row for row, but for the real seconds each took.
diff <(cut -d, -f1-13,15- "$work/local/runs.csv") <(cut -d, -f1-13,15- "$work/sweep/runs.csv") ||
  fail "the merged runs differ from the local run's"
diff "$work/local/levels.csv" "$work/sweep/levels.csv" ||
  fail "the merged levels.csv differs from the local run's"

echo "slurm test: passed in $SECONDS s"
