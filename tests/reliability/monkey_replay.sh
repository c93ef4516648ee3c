#!/usr/bin/env bash
# When a check of zestoria-monkey fails in a level, the replay of that level is kept beside the
# commands sent (monkey-replay.json), and it replays to the same end: the monkey's driver
# commands in the level (here `coins`) are given again at their steps. The failure is made by a
# wrapper of the game that logs an "Assert failed" line at the first slide on a board.
# usage: monkey_replay.sh MONKEY ZESTORIA
set -euo pipefail
monkey=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/game.sh" <<WRAP
#!/usr/bin/env bash
while IFS= read -r line; do
  printf '%s\n' "\$line"
  case \$line in
    up\ *) [ -e "$work/asserted" ] || { echo "Assert failed: made by the test" >&2; touch "$work/asserted"; } ;;
  esac
done | "$game" "\$@"
WRAP
chmod +x "$work/game.sh"
status=0
"$monkey" --events 2000 --seed 1 --game "$work/game.sh" --data-dir "$work/run" 2>"$work/err.txt" ||
  status=$?
test "$status" = 1 || { echo "the monkey exited $status, not 1"; cat "$work/err.txt"; exit 1; }
grep -q "Assert failed: made by the test" "$work/err.txt" || { cat "$work/err.txt"; exit 1; }
grep -q "replay of the last level played: $work/run/monkey-replay.json" "$work/err.txt" ||
  { echo "no replay named:"; cat "$work/err.txt"; exit 1; }
test ! -e "$work/run/monkey-replays" || { echo "the recording folder is left"; exit 1; }
status=0
"$game" --headless --log none --data-dir "$work/replay-data" --replay "$work/run/monkey-replay.json" \
  >"$work/summary.txt" || status=$?
cat "$work/summary.txt"
test "$status" = 0 || { echo "the replay exited $status, not 0 (same end)"; exit 1; }
grep -q "^replay monkey-replay.json: level [0-9]* .*: same end$" "$work/summary.txt"
grep -q '"command","coins ' "$work/run/monkey-replay.json" ||
  { echo "the monkey's coins command is not in the replay"; exit 1; }
echo "the failed level's replay is kept and plays to the same end"
