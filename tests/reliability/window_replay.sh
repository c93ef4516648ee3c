#!/usr/bin/env bash
# A level played in the window under Xvfb, with real frame times and two swaps sent by xdotool,
# recorded with --record, replays headless to the same end (exit 0, "same end").
# usage: window_replay.sh ZESTORIA RESOURCES
set -euo pipefail
. "$(dirname "$0")/window-common.sh" "$@"

cat > "$work/session.sh" <<SH
#!/usr/bin/env bash
set -eu
unset SDL_VIDEODRIVER
"$game" --data-dir "$work/data" --levels "$work/levels" --play 1 --seed 1 \
  --record "$work/replays" --size 426x568 2>"$work/stderr.txt" &
pid=\$!
window=\$(xdotool search --sync --name Zestoria | head -1)
sleep 4
# Two swaps on the 7 × 7 board: the window shows the design at half scale, y downwards.
xdotool mousemove --window \$window 178 316 mousedown 1 sleep 0.1 \
  mousemove --window \$window 213 316 sleep 0.1 mouseup 1
sleep 3
xdotool mousemove --window \$window 247 350 mousedown 1 sleep 0.1 \
  mousemove --window \$window 282 350 sleep 0.1 mouseup 1
sleep 3
kill -TERM \$pid
wait \$pid
SH
chmod +x "$work/session.sh"
xvfb-run -a "$work/session.sh" || { echo "the window session failed"; cat "$work/stderr.txt"; exit 1; }

files=("$work"/replays/level-1-*.json)
if [ ! -f "${files[0]}" ]; then
  echo "no replay written"; cat "$work/stderr.txt"; exit 1
fi
grep -q '"down"' "${files[0]}" || { echo "no touch recorded"; cat "${files[0]}"; exit 1; }
out=$("$game" --headless --data-dir "$work/replay-data" --levels "$work/levels" \
  --replay "${files[0]}" 2>"$work/replay-stderr.txt")
echo "$out"
case "$out" in
  *": same end"*) ;;
  *) exit 1 ;;
esac
