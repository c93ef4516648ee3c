#!/usr/bin/env bash
# zestoria-sim --replays keeps the replays of the lost runs only, under the run's name, lists
# them per level in levels.json, and each one replays in the game to the same end.
# usage: sim_replays.sh ZESTORIA-SIM ZESTORIA
set -euo pipefail
sim=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/levels"
level() {  # limit, pieces of colour 3 to collect
  printf '%s' '{"gameModeName":1,"boxWidth":4,"boxHeight":4,"tile_bg":[[2,2,2,2],[1,1,1,1],[1,1,1,1],[1,1,1,1]],
"tile_jelly":[[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]],"tile_candy":[[1,1,1,1],[1,1,1,1],[1,1,1,1],[1,1,1,1]],
"tile_lock":[[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]],"numberOfColours":4,"Limit":'"$1"',"randomSeed":1,
"candyTarget":[{"candyType":3,"candyNum":'"$2"'}]}'
}
level 1 16 > "$work/levels/level001.txt"   # lost on its one move
level 17 1 > "$work/levels/level002.txt"   # won
status=0
"$sim" --range 1-2 --runs 2 --jobs 2 --quiet --game "$game" --level-dir "$work/levels" \
  --replays "$work/replays" --out "$work/out" || status=$?
test "$status" = 0 || { echo "zestoria-sim exited $status"; exit 1; }
grep -c ',win,' "$work/out/runs.csv" | grep -qx 2 || { echo "level 2 not won twice:"; cat "$work/out/runs.csv"; exit 1; }
files=$(cd "$work/replays" && ls | sort | tr '\n' ' ')
test "$files" = "level-1-run-0-fail.json level-1-run-1-fail.json " ||
  { echo "replays kept: $files"; exit 1; }
for f in level-1-run-0-fail.json level-1-run-1-fail.json; do
  grep -q "\"$work/replays/$f\"" "$work/out/levels.json" || { echo "$f not in levels.json"; cat "$work/out/levels.json"; exit 1; }
  "$game" --headless --data-dir "$work/data-$f" --levels "$work/levels" --replay "$work/replays/$f"
done
echo "lost runs' replays kept, listed and replayed"
